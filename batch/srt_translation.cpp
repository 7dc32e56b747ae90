/*
 * Translates SubRip content cue by cue and puts the results back under the cues' own first two
 * lines. The content is cut at empty lines, and again where a number line and a time line follow
 * directly on text. Each block becomes a Cue, and the text inside its markup goes to the client:
 * first all texts to prepare, then slices of batch_size to translate_batch. A slice that fails is
 * translated one text at a time. The lists of blocks, cues, wrapped texts and inner texts share
 * one index, so first + i means the same cue in all of them.
 */
#include "batch/srt_translation.h"

#include "batch/markup.h"
#include "batch/patient_calls.h"
#include "interface_texts/texts.h"
#include "normalize/number_words.h"
#include "text/unicode.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace batch {
namespace {

// The views point into the content passed in, so that buffer must outlive the cue; only text is
// owned. line1 and line2 stay empty for a block of fewer than two lines, which tells the writer to
// put out the text alone.
struct Cue
{
    std::string_view line1;
    std::string_view line2;
    std::string text;
    std::string_view source_lines{}; // the text lines as they stand, line feeds between them
};

// Takes the first two lines as they are, without checking that they are a number and a time, and
// joins the rest with blanks: "7", a time line, "Hello", "world" gives the text "Hello world". A
// block of exactly two lines has an empty text.
Cue cut_block(std::string_view block)
{
    const std::string_view trimmed = text::trim_whitespace(block);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const auto nl = trimmed.find('\n', start);
        lines.push_back(trimmed.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    if (lines.size() < 2) {
        // A block of fewer than two lines is sent untrimmed: a leading line feed left by three
        // line feeds in a row is part of its text.
        return {{}, {}, std::string(block)};
    }
    Cue cue{lines[0], lines[1], {}, {}};
    // lines[2] is a view into trimmed, so the distance between the two data pointers is its offset
    // there. The slice keeps the line feeds that the joined text loses, which the bilingual output
    // needs.
    if (lines.size() > 2)
        cue.source_lines =
            trimmed.substr(static_cast<std::size_t>(lines[2].data() - trimmed.data()));
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (i > 2)
            cue.text.push_back(' ');
        cue.text.append(lines[i]);
    }
    return cue;
}

// The leading {\...} override blocks of a cue's markup prefix, and the rest (a wrapper's tag).
std::pair<std::string_view, std::string_view> split_prefix(std::string_view prefix)
{
    std::size_t end = 0;
    // end moves only past closed blocks: "{\an8}{\b1}Hi" splits after "{\b1}", while a block
    // without a closing brace stays in the second half.
    while (prefix.substr(end).starts_with("{\\")) {
        const auto close = prefix.find('}', end);
        if (close == std::string_view::npos)
            break;
        end = close + 1;
    }
    return {prefix.substr(0, end), prefix.substr(end)};
}

// Reads "H:MM:SS,mmm" (one or two hour digits, a comma or a dot, one to three millisecond digits)
// at the front of `s` and removes it.
bool take_time(std::string_view& s)
{
    std::size_t i = 0;
    // Reads at most max digits and succeeds if there were at least min. A digit beyond max stays
    // unread and makes the next step fail.
    const auto digits = [&](std::size_t min, std::size_t max) {
        std::size_t n = 0;
        while (i < s.size() && n < max && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++n;
        }
        return n >= min;
    };
    const auto take = [&](char c) { return i < s.size() && s[i] == c && (++i, true); };
    // s is shortened only after the whole pattern has matched, so a failed call leaves it as it
    // was. "1:02:03.5" passes; "1:2:03,500" fails at the one-digit minutes.
    if (!digits(1, 2) || !take(':') || !digits(2, 2) || !take(':') || !digits(2, 2) ||
        !(take(',') || take('.')) || !digits(1, 3))
        return false;
    s.remove_prefix(i);
    return true;
}

bool is_cue_number(std::string_view line)
{
    const std::string_view t = text::trim_whitespace(line);
    // The test for empty is needed because find_first_not_of also gives npos for an empty view,
    // which would make a blank line a number.
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::string wait_text(const WaitState& state, std::string_view language)
{
    const auto& t = interface_texts::texts_for(language);
    // A cause other than Network or Blocked gets the busy text.
    const std::string_view pattern =
        state.cause == translation_client::Unreachable::Network   ? t.wait_network
        : state.cause == translation_client::Unreachable::Blocked ? t.wait_blocked
                                                                  : t.wait_busy;
    std::string out = interface_texts::fill(pattern, static_cast<long long>(state.index),
                                            static_cast<long long>(state.count));
    // {time} is replaced after fill has put in the numbers; 6 is the length of the placeholder. A
    // pattern without it is left alone.
    if (const auto at = out.find("{time}"); at != std::string::npos)
        out.replace(at, 6, minutes_and_seconds(state.left));
    return out;
}

// Gives at least one block, an empty one for empty content. Three line feeds in a row leave the
// third at the front of the next block. Only "\n\n" separates, so line ends must already be plain
// line feeds.
std::vector<std::string_view> split_blocks(std::string_view content)
{
    std::vector<std::string_view> blocks;
    std::size_t start = 0;
    for (;;) {
        const auto sep = content.find("\n\n", start);
        if (sep == std::string_view::npos) {
            blocks.push_back(content.substr(start));
            return blocks;
        }
        blocks.push_back(content.substr(start, sep - start));
        start = sep + 2;
    }
}

// Blanks around the arrow are optional. A fourth millisecond digit is refused on either side:
// before the arrow it stands where "-->" must be, after the second time it is neither the end nor
// a blank.
bool is_time_line(std::string_view line)
{
    std::string_view s = text::trim_whitespace(line);
    if (!take_time(s))
        return false;
    s = text::trim_whitespace(s);
    if (!s.starts_with("-->"))
        return false;
    s.remove_prefix(3);
    s = text::trim_whitespace(s);
    if (!take_time(s))
        return false;
    // Position text ("X1:40 X2:600 ...") may follow after a blank.
    return s.empty() || s.front() == ' ' || s.front() == '\t';
}

// Also separates cues that have no empty line between them: number, time, "Hi", number, time, "Yo"
// in one block gives two cues. The views point into content, in its order.
std::vector<std::string_view> split_cues(std::string_view content)
{
    std::vector<std::string_view> cues;
    for (std::string_view rest : split_blocks(content)) {
        for (;;) {
            const std::string_view trimmed = text::trim_whitespace(rest);
            std::vector<std::size_t> starts; // of the trimmed block's lines, as offsets in rest
            std::size_t pos = static_cast<std::size_t>(trimmed.data() - rest.data());
            const std::size_t end = pos + trimmed.size();
            starts.push_back(pos);
            while ((pos = rest.find('\n', pos)) != std::string_view::npos && pos < end)
                starts.push_back(++pos);
            // A start one past the end closes the list, as if a line feed followed the last line.
            // The length formula in line() then holds for the last line too.
            starts.push_back(end + 1);
            std::size_t cut = 0;
            for (std::size_t j = 2; j + 2 < starts.size() && cut == 0; ++j) {
                const auto line = [&](std::size_t k) {
                    return rest.substr(starts[k], starts[k + 1] - 1 - starts[k]);
                };
                if (is_cue_number(line(j)) && is_time_line(line(j + 1)))
                    cut = starts[j];
            }
            if (cut == 0) {
                cues.push_back(rest);
                break;
            }
            // As if an empty line stood before the number: the line feed before it separates.
            cues.push_back(rest.substr(0, cut - 1));
            // The remainder goes through the loop again, since it may hold further cues. At least
            // two lines leave per pass, so the loop ends.
            rest.remove_prefix(cut);
        }
    }
    return cues;
}

// Cuts and unwraps in the same way as translate_srt_file, so the list holds what would be sent,
// one entry per cue in file order, with blank texts included.
std::vector<std::string> cue_texts(std::string_view content)
{
    std::vector<std::string> texts;
    for (const auto block : split_cues(content))
        texts.push_back(unwrap(cut_block(block).text).inner);
    return texts;
}

std::string translate_srt_content(std::string_view content, const std::string& target_code,
                                  const normalize::RunOptions& options, const LogFn& log_cb,
                                  const TranslationServices& services)
{
    return translate_srt_file(content, target_code, options, log_cb, services).text;
}

// Throws when no client can be made, when the run is stopped, or when the line-by-line fallback
// throws; no partial text is returned then. A failed slice alone is not an error for the caller.
TranslatedFile translate_srt_file(std::string_view content, const std::string& target_code,
                                  const normalize::RunOptions& options, const LogFn& log_cb,
                                  const TranslationServices& services, Bilingual bilingual,
                                  std::string_view file_name)
{
    TranslatedFile result;
    const std::vector<std::string_view> blocks = split_cues(content);
    // A run that went over to the fallback engine stays with it.
    const bool fallen_back = services.fallback && services.fallback->taken->load();
    std::unique_ptr<translation_client::Client> client =
        fallen_back ? services.fallback->make_client("auto", target_code)
                    : services.make_client("auto", target_code);
    if (!client)
        throw translation_client::Error("the translation client could not be created");

    std::vector<Cue> all_cues;
    all_cues.reserve(blocks.size());
    std::vector<Wrapped> all_wrapped; // only the text inside a cue's markup is sent
    all_wrapped.reserve(blocks.size());
    std::vector<std::string> all_texts;
    all_texts.reserve(blocks.size());
    for (const auto block : blocks) {
        all_cues.push_back(cut_block(block));
        all_wrapped.push_back(unwrap(all_cues.back().text));
        all_texts.push_back(all_wrapped.back().inner);
    }
    // The whole file's texts in as few requests as the client can; the slices below are then
    // answered from them.
    client->prepare(all_texts);
    // client is captured by reference and read at each call, so the notices come from whatever
    // client the pointer holds at that moment.
    const auto say_notices = [&] {
        for (const auto& notice : client->take_notices())
            log_cb(notice);
    };
    say_notices();
    result.counts.cues = blocks.size();
    const FilePlace place{file_name, target_code, all_texts};
    PatientCalls patiently(client, services, log_cb, place);

    std::string out;
    out.reserve(content.size() + content.size() / 2);
    // The last slice may be shorter: with a batch_size of 20, 45 cues would start slices at 0, 20
    // and 40, the last one with five texts.
    for (std::size_t first = 0; first < blocks.size(); first += batch_size) {
        const auto begin = static_cast<std::ptrdiff_t>(first);
        const auto end = static_cast<std::ptrdiff_t>(std::min(first + batch_size, blocks.size()));
        const std::vector<Cue> cues(all_cues.begin() + begin, all_cues.begin() + end);
        const std::vector<std::string> texts(all_texts.begin() + begin, all_texts.begin() + end);

        // Stands outside the try, so an exception from it ends the translation instead of starting
        // the fallback.
        services.control->check();
        std::vector<std::string> translations;
        std::vector<bool> kept(texts.size(), false);
        try {
            translations = patiently([&] { return client->translate_batch(texts); }, first);
            // Answers are matched to cues by position alone, so a wrong count would put texts
            // under the wrong times. The throw leads to the fallback below, as does a single
            // refused answer in the next loop.
            if (translations.size() != texts.size()) {
                throw translation_client::Error(
                    "the service answered " + std::to_string(translations.size()) +
                    " translations for " + std::to_string(texts.size()) + " texts");
            }
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (!is_answer(texts[i], translations[i]))
                    throw translation_client::Error(EMPTY_TRANSLATION);
            }
        } catch (const translation_client::Stopped&) {
            // Must come before the general handler, which would take a stop for a failed batch and
            // go on line by line.
            throw;
        } catch (const std::exception& e) {
            say_notices();
            log_cb(std::string("      Batch translate warning (") + e.what() +
                   "), falling back to line-by-line...");
            // Replaces all answers of the slice, including good ones from the failed batch, and
            // marks in kept the cues that keep their source. What it throws leaves this function.
            translations = translate_one_by_one(client, patiently, texts, first, kept);
            result.counts.kept +=
                static_cast<std::size_t>(std::count(kept.begin(), kept.end(), true));
        }

        say_notices();
        for (std::size_t i = 0; i < cues.size(); ++i) {
            // Tests the position in the file, not in the slice; otherwise the first cue of a later
            // slice would run into the one before.
            if (first + i > 0)
                out.append("\n\n");
            const Wrapped& wrapped = all_wrapped[first + i];
            // Markup around nothing stays as it was.
            const bool bare_markup = !wrapped.prefix.empty() && text::is_blank(wrapped.inner);
            // No answer may add a line, or an empty line that would start a new cue.
            const std::string ruled =
                bare_markup ? std::string()
                            : normalize::apply_rules(
                                  text::fold_extra_line_feeds(translations[i],
                                                              text::count_line_breaks(texts[i])),
                                  options);
            // A cue of nothing but "{\an8}" is written back unchanged and its answer is ignored;
            // otherwise the markup goes back around the translated text.
            std::string final_text =
                bare_markup ? cues[i].text : wrapped.prefix + ruled + wrapped.suffix;
            const bool headed = !cues[i].line1.empty() && !cues[i].line2.empty();
            // The source beside a translation; never twice, where the source is all there is.
            if (bilingual != Bilingual::Off && headed && !bare_markup && !kept[i] &&
                !text::is_blank(wrapped.inner) && !cues[i].source_lines.empty()) {
                // The override blocks go once to the front of the cue and are taken off the
                // source, so "{\an8}Hello" becomes "{\an8}", the translation, a line feed and
                // "Hello". The rest of the prefix stays with the translated half.
                const auto [overrides, open] = split_prefix(wrapped.prefix);
                std::string_view source = cues[i].source_lines;
                // The prefix comes from the joined text and source_lines from the raw lines. If a
                // line break makes them differ, the source is left whole.
                if (source.starts_with(overrides))
                    source.remove_prefix(overrides.size());
                const std::string translated_half = std::string(open) + ruled + wrapped.suffix;
                final_text =
                    std::string(overrides) + (bilingual == Bilingual::TranslationFirst
                                                  ? translated_half + "\n" + std::string(source)
                                                  : std::string(source) + "\n" + translated_half);
            }
            if (headed)
                out.append(cues[i].line1).append("\n").append(cues[i].line2).append("\n");
            out.append(final_text);
        }
    }
    // Content without text still gives one line feed, since split_cues returns at least one block.
    out.push_back('\n');
    result.text = std::move(out);
    return result;
}

} // namespace batch
