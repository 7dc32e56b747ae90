#include "text/encoding_guess.h"

#include "text/encodings.h"
#include "text/file_error.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <uchardet/uchardet.h>
#include <unicode/uchar.h>
#include <unicode/ucsdet.h>
#include <unicode/uscript.h>

namespace text {
namespace {

// Scripts that share a file by nature count as one: Chinese and Japanese text mixes Han with
// kana, Korean sometimes Han with Hangul.
enum class Group
{
    None,
    Latin,
    Cjk,
    Other
};

struct Letter
{
    Group group = Group::None;
    UScriptCode script = USCRIPT_COMMON;
};

Letter letter_of(UChar32 cp)
{
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(cp, &status);
    switch (script) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
        return {Group::None, script};
    case USCRIPT_LATIN:
        return {Group::Latin, script};
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
        return {Group::Cjk, USCRIPT_HAN};
    default:
        return {Group::Other, script};
    }
}

bool is_letter_or_mark(UChar32 cp)
{
    return (U_GET_GC_MASK(cp) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// Symbols and marks that real subtitles use; others of their kinds are what a wrong code page
// makes of letters (¤ ¦ ¨ ¯ ´ ¸ ¬ ¹ ¼ ...).
bool is_subtitle_symbol(UChar32 cp, bool cjk)
{
    switch (cp) {
    case 0xA9:   // ©
    case 0xAE:   // ®
    case 0xB0:   // °
    case 0xB1:   // ±
    case 0xD7:   // ×
    case 0xF7:   // ÷
    case 0x2122: // ™
    case 0x2116: // №
    case 0x266A: // ♪
    case 0x266B: // ♫
        return true;
    default:
        break;
    }
    if (cp == 0xA4 || cp == 0xB6) // ¤ ¶: no subtitle has them, wrong readings of letters may
        return false;
    if ((U_GET_GC_MASK(cp) & U_GC_SC_MASK) != 0)
        return true;
    // Double-byte encodings carry full-width forms, arrows, shapes and CJK punctuation.
    return cjk && ((cp >= 0x2190 && cp <= 0x2BFF) || (cp >= 0x3000 && cp <= 0x33FF) ||
                   (cp >= 0xFE30 && cp <= 0xFFEF));
}

// Punctuation that sits between letters of one word in real text.
bool joins_words(UChar32 cp)
{
    return cp == 0x2019 || cp == 0x2018 || cp == 0xB7 || cp == 0x2010 || cp == 0x2011 || cp == 0xAD;
}

} // namespace

bool Plausibility::reads_well() const
{
    if (odd > 0 || mixed > 0 || case_breaks * 50 > letters)
        return false;
    // Words of three letters or more with no ASCII letter are rare in Latin languages and the
    // rule when Cyrillic, Greek or Hebrew is read as Latin-1.
    return script != "Latn" || all_upper * 4 <= letters;
}

namespace {

// The file's own script: the one most of its letters above ASCII are in.
UScriptCode own_script(const std::u32string& cps)
{
    std::map<UScriptCode, std::size_t> by_script;
    for (const char32_t cp : cps) {
        if (cp < 0x80 || !is_letter_or_mark(static_cast<UChar32>(cp)))
            continue;
        const Letter l = letter_of(static_cast<UChar32>(cp));
        if (l.group != Group::None)
            ++by_script[l.script];
    }
    UScriptCode own = USCRIPT_LATIN;
    std::size_t best = 0;
    for (const auto& [script, count] : by_script) {
        if (count > best) {
            best = count;
            own = script;
        }
    }
    return own;
}

// Whether the character at `i`, no letter, is what a wrong code page makes of one.
bool odd_outside_words(const std::u32string& cps, std::size_t i, bool cjk)
{
    const auto cp = static_cast<UChar32>(cps[i]);
    if (cp < 0x80)
        return false;
    const uint32_t gc = U_GET_GC_MASK(cp);
    const bool before_letter =
        i + 1 < cps.size() && is_letter_or_mark(static_cast<UChar32>(cps[i + 1]));
    const bool between_letters =
        before_letter && i > 0 && is_letter_or_mark(static_cast<UChar32>(cps[i - 1]));
    // Each branch is its own reason for a character to be odd.
    // NOLINTBEGIN(bugprone-branch-clone)
    if (cp == 0xFFFD || (gc & (U_GC_CC_MASK | U_GC_CN_MASK | U_GC_CO_MASK | U_GC_CS_MASK)) != 0)
        return true;
    if ((gc & (U_GC_S_MASK | U_GC_NO_MASK)) != 0 && !is_subtitle_symbol(cp, cjk))
        return true;
    if (cp == 0xB6)
        return true;
    // ®ã: a sign is put after a word, a note or degree before one.
    if (before_letter && !cjk && (gc & (U_GC_S_MASK | U_GC_NO_MASK)) != 0 && cp != 0xB0 &&
        cp != 0x266A && cp != 0x266B && (gc & U_GC_SC_MASK) == 0)
        return true;
    return between_letters && !cjk && !joins_words(cp) &&
           (gc & (U_GC_P_MASK | U_GC_S_MASK | U_GC_NO_MASK)) != 0;
    // NOLINTEND(bugprone-branch-clone)
}

// The word of letters and marks that starts at `i`, weighed into `out`; returns where it ends.
std::size_t judge_word(const std::u32string& cps, std::size_t i, UScriptCode own, Plausibility& out)
{
    std::size_t end = i;
    bool ascii_letter = false;
    std::size_t high = 0;
    std::size_t letters = 0;
    std::array<bool, 4> groups{};
    std::size_t foreign = 0; // letters above ASCII outside the file's own script
    while (end < cps.size() && is_letter_or_mark(static_cast<UChar32>(cps[end]))) {
        const auto c = static_cast<UChar32>(cps[end]);
        ++letters;
        // A small first letter and a capital second: "пРИВЕТ", never a name ("АиФ").
        if (end == i + 1 && c >= 0x80 && u_isupper(c) && u_islower(static_cast<UChar32>(cps[i])))
            ++out.case_breaks;
        if (c < 0x80) {
            ascii_letter = true;
            groups[static_cast<std::size_t>(Group::Latin)] = true;
        } else {
            ++high;
            const Letter l = letter_of(c);
            groups[static_cast<std::size_t>(l.group)] = true;
            if (l.group != Group::None && l.script != own)
                ++foreign;
        }
        ++end;
    }
    out.letters += high;
    // Unspaced Chinese and Japanese run into Latin words; other scripts do not mix in a word.
    if (groups[static_cast<std::size_t>(Group::Cjk)])
        groups[static_cast<std::size_t>(Group::Latin)] = false;
    const auto kinds = std::count(groups.begin() + 1, groups.end(), true);
    out.mixed += kinds > 1 ? high : foreign;
    if (own == USCRIPT_LATIN && !ascii_letter && letters >= 3)
        out.all_upper += high;
    return end;
}

} // namespace

Plausibility judge_text(std::string_view utf8)
{
    Plausibility out;
    std::u32string cps;
    cps.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();)
        cps.push_back(next_code_point(utf8, pos));
    const UScriptCode own = own_script(cps);
    const bool cjk = own == USCRIPT_HAN;
    out.script = uscript_getShortName(own);
    // Word by word: a word is a run of letters and marks.
    for (std::size_t i = 0; i < cps.size();) {
        if (is_letter_or_mark(static_cast<UChar32>(cps[i]))) {
            i = judge_word(cps, i, own, out);
            continue;
        }
        if (odd_outside_words(cps, i, cjk))
            ++out.odd;
        ++i;
    }
    return out;
}

namespace {

struct DetectorCloser
{
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};
struct UchardetCloser
{
    void operator()(uchardet* d) const { uchardet_delete(d); }
};

// How far ICU's confidence in its reading must stand above another readable one when uchardet
// has no readable answer.
constexpr int ICU_LEAD = 20;
// ICU's confidence from which its reading outweighs uchardet's of too few letters to judge.
constexpr int ICU_SURE = 90;

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A detector's name as one of the offered encodings, or empty. Supersets stand in for the
// subsets detectors name, so that a byte the subset lacks is not a refusal: Windows tools save
// windows-1252, GB18030, windows-949 (as EUC-KR) and Big5 with Microsoft's additions.
std::string offered(std::string_view detector_name)
{
    static const std::map<std::string, std::string> aliases = {
        {"iso-8859-1", "windows-1252"}, {"gb2312", "GB18030"},  {"gbk", "GB18030"},
        {"euc-kr", "windows-949"},      {"uhc", "windows-949"}, {"cp949", "windows-949"},
        {"sjis", "Shift_JIS"},          {"cp932", "Shift_JIS"},
    };
    const std::string key = lower(detector_name);
    if (const auto it = aliases.find(key); it != aliases.end())
        return it->second;
    for (const std::string_view name : SOURCE_ENCODINGS) {
        if (lower(name) == key && !name.starts_with("UTF-"))
            return std::string(name);
    }
    return {};
}

std::string uchardet_answer(std::string_view bytes)
{
    const std::unique_ptr<uchardet, UchardetCloser> detector(uchardet_new());
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name == nullptr ? std::string() : offered(name);
}

} // namespace

std::vector<Candidate> encoding_candidates(std::string_view bytes)
{
    std::vector<Candidate> out;
    auto entry = [&out](const std::string& name) -> Candidate& {
        for (auto& c : out)
            if (c.encoding == name)
                return c;
        Candidate added;
        added.encoding = name;
        out.push_back(std::move(added));
        return out.back();
    };
    if (const std::string name = uchardet_answer(bytes); !name.empty())
        entry(name).uchardet = true;

    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_SUCCESS(status)) {
        ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
        int32_t count = 0;
        const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
        for (int32_t k = 0; U_SUCCESS(status) && k < count; ++k) {
            const char* name = ucsdet_getName(matches[k], &status);
            const int32_t confidence = ucsdet_getConfidence(matches[k], &status);
            if (U_FAILURE(status) || name == nullptr)
                break;
            if (const std::string mapped = offered(name); !mapped.empty()) {
                Candidate& c = entry(mapped);
                c.icu_confidence = std::max(c.icu_confidence, static_cast<int>(confidence));
            }
        }
    }
    for (auto& c : out) {
        try {
            c.text = decode_legacy(bytes, c.encoding);
            c.decodes = true;
            const Plausibility judged = judge_text(c.text);
            c.reads_well = judged.reads_well();
            c.letters = judged.letters;
            c.script = judged.script;
        } catch (const FileError&) {
            c.decodes = false;
        }
    }
    return out;
}

namespace {

// Letters of a script written wholly outside ASCII (Cyrillic, Greek, ...) that a reading needs
// before one detector's word is taken for it: a word or two reads well in several code pages.
constexpr std::size_t MIN_NON_LATIN_LETTERS = 20;

bool enough_evidence(const Candidate& c)
{
    return c.script == "Latn" || c.letters >= MIN_NON_LATIN_LETTERS;
}

// ICU's first match, at any confidence, when it is the one reading that is clean text and no
// detector names another: what a refusal would name as the encoding the file looks like.
const Candidate* the_one_guess(const std::vector<Candidate>& all,
                               const std::vector<const Candidate*>& readable)
{
    const Candidate* first = nullptr;
    for (const auto& c : all)
        if (c.icu_confidence > 0 && (first == nullptr || c.icu_confidence > first->icu_confidence))
            first = &c;
    if (first == nullptr || !first->decodes || !first->reads_well)
        return nullptr;
    for (const Candidate* c : readable)
        if (c->text != first->text && (c->uchardet || c->icu_confidence > 0))
            return nullptr;
    return first;
}

} // namespace

std::optional<GuessedText> guess_legacy_encoding(std::string_view bytes)
{
    const std::vector<Candidate> all = encoding_candidates(bytes);
    // Only readings a reader would take for text can be chosen, or stand against a choice.
    std::vector<const Candidate*> readable;
    for (const auto& c : all)
        if (c.decodes && c.reads_well)
            readable.push_back(&c);

    // Each detector's own first answer, readable or not.
    const Candidate* uchardet_first = nullptr;
    const Candidate* icu_first = nullptr;
    for (const auto& c : all) {
        if (c.uchardet)
            uchardet_first = &c;
        if (c.icu_confidence >= AUTO_DETECT_MIN_CONFIDENCE &&
            (icu_first == nullptr || c.icu_confidence > icu_first->icu_confidence))
            icu_first = &c;
    }
    // The detectors disagree and only one of their readings is text: that one, given enough of
    // it to tell.
    if (uchardet_first != nullptr && icu_first != nullptr &&
        uchardet_first->text != icu_first->text) {
        const auto clean = [](const Candidate* c) { return c->decodes && c->reads_well; };
        if (clean(uchardet_first) != clean(icu_first)) {
            const Candidate* taken = clean(uchardet_first) ? uchardet_first : icu_first;
            if (!enough_evidence(*taken))
                return std::nullopt;
            return GuessedText{taken->encoding, taken->text};
        }
    }

    const Candidate* by_uchardet = nullptr;
    const Candidate* by_icu = nullptr;
    for (const Candidate* c : readable) {
        if (c->uchardet)
            by_uchardet = c;
        if (c->icu_confidence >= AUTO_DETECT_MIN_CONFIDENCE &&
            (by_icu == nullptr || c->icu_confidence > by_icu->icu_confidence))
            by_icu = c;
    }
    const Candidate* chosen = nullptr;
    if (by_uchardet != nullptr && by_icu != nullptr) {
        // Two detectors that read the file differently: neither is trusted, unless ICU is sure
        // and uchardet's reading too short to stand against it (an all-capitals line read as
        // KOI8-R small letters).
        if (by_uchardet->text != by_icu->text &&
            (by_icu->icu_confidence < ICU_SURE || enough_evidence(*by_uchardet)))
            return std::nullopt;
        chosen = by_icu;
    } else if (by_uchardet != nullptr) {
        // ICU believed no readable reading enough to name it from confidence 25 on.
        if (!enough_evidence(*by_uchardet))
            return std::nullopt;
        chosen = by_uchardet;
    } else if (by_icu != nullptr) {
        // ICU alone: only with a clear lead over every other readable reading.
        for (const Candidate* c : readable) {
            if (c != by_icu && c->text != by_icu->text &&
                c->icu_confidence + ICU_LEAD > by_icu->icu_confidence)
                return std::nullopt;
        }
        if (!enough_evidence(*by_icu))
            return std::nullopt;
        chosen = by_icu;
    }
    if (chosen == nullptr)
        chosen = the_one_guess(all, readable);
    if (chosen == nullptr)
        return std::nullopt;
    return GuessedText{chosen->encoding, chosen->text};
}

} // namespace text
