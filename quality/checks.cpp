#include "quality/checks.h"

#include "subtitles/shown_text.h"
#include "text/line_layout.h"
#include "text/unicode.h"
#include "translation_client/glossary.h"

#include <algorithm>

namespace quality {
namespace {

std::string_view language_of(std::string_view code)
{
    return code.substr(0, code.find_first_of("-_"));
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::vector<std::string_view> digit_runs(std::string_view s)
{
    std::vector<std::string_view> runs;
    for (std::size_t i = 0; i < s.size();) {
        if (!is_digit(s[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < s.size() && is_digit(s[i]))
            ++i;
        runs.push_back(s.substr(start, i - start));
    }
    return runs;
}

bool is_blank_byte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the two texts are the same but for where blanks stand, without copying either.
bool same_but_blanks(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        while (i < a.size() && is_blank_byte(a[i]))
            ++i;
        while (j < b.size() && is_blank_byte(b[j]))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (a[i++] != b[j++])
            return false;
    }
}

// Bounds that answer most lines without ICU: a line has no more characters than code points,
// and takes no more columns than its code points do with those of three bytes or more (where
// every wide character lies) taken as two.
struct Bounds
{
    std::size_t chars = 0;
    std::size_t columns = 0;
};

Bounds bounds_of(std::string_view line)
{
    Bounds out;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80)
            continue;
        ++out.chars;
        out.columns += byte >= 0xE0 ? 2 : 1;
    }
    return out;
}

bool wider_than(const std::string& line, std::size_t columns)
{
    return bounds_of(line).columns > columns && text::measure_clusters(line).width > columns;
}

// A number the rules write as words is not expected back as digits.
bool ruled_into_words(std::size_t digits, const normalize::RunOptions& options)
{
    return (digits == 4 && options.num4) || (digits == 3 && options.num3) ||
           (digits == 2 && options.num2);
}

bool numbers_lost(std::string_view source, std::string_view translation,
                  const normalize::RunOptions& options)
{
    std::vector<std::string_view> wanted = digit_runs(source);
    if (wanted.empty())
        return false;
    std::vector<std::string_view> found = digit_runs(translation);
    std::sort(found.begin(), found.end());
    std::sort(wanted.begin(), wanted.end());
    std::size_t at = 0;
    for (const auto run : wanted) {
        if (ruled_into_words(run.size(), options))
            continue;
        while (at < found.size() && found[at] < run)
            ++at;
        if (at == found.size() || found[at] != run)
            return true;
        ++at;
    }
    return false;
}

bool too_fast(const CueFacts& cue, const ReadingLimits& limits)
{
    if (cue.start_ms < 0 || cue.end_ms < 0)
        return false;
    const long long duration = cue.end_ms - cue.start_ms;
    // A cue within the speed by its code points is within it by its characters.
    std::size_t most = 0;
    for (const auto& line : cue.lines)
        most += bounds_of(line).chars;
    if ((duration < 500 && most <= 10) ||
        (duration > 0 && static_cast<double>(most) * 1000.0 <=
                             limits.chars_per_second * static_cast<double>(duration)))
        return false;
    std::size_t chars = 0;
    for (const auto& line : cue.lines)
        chars += text::measure_clusters(line).clusters;
    // A flash of a few characters is read as a whole.
    if (duration < 500 && chars <= 10)
        return false;
    if (duration <= 0)
        return true;
    return static_cast<double>(chars) * 1000.0 >
           limits.chars_per_second * static_cast<double>(duration);
}

} // namespace

CueFacts facts_of(subtitles::Format format, const subtitles::Cue& source, std::size_t at,
                  std::vector<std::string> lines)
{
    CueFacts facts;
    facts.index = at + 1;
    facts.start_ms = source.start_ms;
    facts.end_ms = source.end_ms;
    for (const auto& line : subtitles::shown_lines(format, source))
        facts.source.append(facts.source.empty() ? "" : " ").append(line);
    facts.lines = std::move(lines);
    return facts;
}

const ReadingLimits& limits_for(std::string_view target_code)
{
    const std::string_view language = language_of(target_code);
    for (const auto& limits : READING_LIMITS)
        if (limits.language == language)
            return limits;
    return READING_LIMITS.front();
}

std::size_t line_limit(std::string_view target_code, std::size_t lines_in_cue)
{
    const std::size_t columns = limits_for(target_code).line_columns;
    return lines_in_cue <= 1 ? 2 * columns : columns;
}

Flags check_cue(const CueFacts& cue, const CheckContext& context)
{
    if (cue.kept)
        return bit(Flag::Kept);
    std::string translation;
    for (const auto& line : cue.lines)
        translation.append(translation.empty() ? "" : " ").append(line);
    if (text::is_blank(cue.source) && text::is_blank(translation))
        return 0;
    Flags flags = 0;
    const bool source_is_target =
        context.source_language != "auto" &&
        language_of(context.source_language) == language_of(context.target);
    if (!source_is_target && same_but_blanks(cue.source, translation) &&
        text::count_words_with_letters(cue.source) >= 2)
        flags |= bit(Flag::Untranslated);
    const std::size_t limit = line_limit(context.target, cue.lines.size());
    if (std::any_of(cue.lines.begin(), cue.lines.end(),
                    [&](const std::string& line) { return wider_than(line, limit); }))
        flags |= bit(Flag::TooLong);
    if (too_fast(cue, limits_for(context.target)))
        flags |= bit(Flag::Fast);
    if (numbers_lost(cue.source, translation, context.options))
        flags |= bit(Flag::Numbers);
    if (cue.marks_moved)
        flags |= bit(Flag::MarkupMoved);
    for (const auto& [term, wanted] : context.glossary) {
        if (translation_client::glossary_term_in(cue.source, term) &&
            !translation_client::glossary_term_in(translation, wanted)) {
            flags |= bit(Flag::Glossary);
            break;
        }
    }
    return flags;
}

} // namespace quality
