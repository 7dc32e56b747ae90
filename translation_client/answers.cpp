/*
 * Reads the service's JSON answers into translations and decides whether they belong to the texts
 * sent. parse_json and the shape checks come first and throw Error; the parsers then read slots by
 * position, and where the source text or the number of entries does not fit the request they throw
 * MisalignedAnswer. Segments carry the translation in [0] and its source in [1]. The tests for
 * overlong answers and block pages stand apart: no parser here calls them, so a caller has to.
 */
#include "translation_client/answers.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/client.h"

#include <nlohmann/json.hpp>

namespace translation_client {
namespace {

using nlohmann::json;

[[noreturn]] void unexpected(const std::string& what)
{
    throw Error("unexpected answer from the service: " + what);
}

// MisalignedAnswer is itself an Error, so a caller that treats the two differently must catch this
// one first.
[[noreturn]] void misaligned(const std::string& what)
{
    throw MisalignedAnswer("unexpected answer from the service: " + what);
}

json parse_json(std::string_view body)
{
    const auto first = body.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        unexpected("empty body");
    // Tested before parsing, so that an HTML page gets a message of its own and not just "not
    // JSON".
    if (body[first] == '<')
        unexpected("an HTML page instead of JSON");
    // The false turns exceptions off: bad JSON comes back as a discarded value.
    json root = json::parse(body, nullptr, false);
    if (root.is_discarded())
        unexpected("not JSON");
    return root;
}

// Returns a reference into `root`, which must outlive it; the callers hold root in a local for the
// whole loop.
const json& segments_of(const json& root)
{
    if (!root.is_array() || root.empty() || !root[0].is_array())
        unexpected("no list of segments");
    // Done for the whole list before any is used, so callers may index segments without testing
    // their type. A segment may still be empty, and they have to test its size.
    for (const json& segment : root[0]) {
        if (!segment.is_array())
            unexpected("a segment that is not a list");
    }
    return root[0];
}

// The string slots of an entry that hold its translation: all but a detected-language slot.
std::string translation_of_slots(const json& slots, std::size_t first, std::size_t end)
{
    std::string out;
    for (std::size_t i = first; i < end; ++i) {
        if (!slots[i].is_string())
            unexpected("an entry that holds no text");
        out += slots[i].get_ref<const std::string&>();
    }
    return out;
}

std::string translation_of_entry(const json& entry, bool source_auto)
{
    if (entry.is_string())
        return entry.get<std::string>();
    if (!entry.is_array() || entry.empty() || !entry[0].is_string())
        unexpected("an entry that holds no text");
    // With source_auto the last of two or more slots is left out: ["Hallo ", "Welt", "en"] gives
    // "Hallo Welt". A single slot is kept, as it can only be the translation.
    const std::size_t end = source_auto && entry.size() >= 2 ? entry.size() - 1 : entry.size();
    return translation_of_slots(entry, 0, end);
}

// Differences in whitespace alone do not count, at the ends or inside.
bool same_text(std::string_view a, std::string_view b)
{
    return text::collapse_whitespace(text::trim_whitespace(a)) ==
           text::collapse_whitespace(text::trim_whitespace(b));
}

} // namespace

std::string parse_single_answer(std::string_view body)
{
    const json root = parse_json(body);
    std::string out;
    for (const json& segment : segments_of(root)) {
        // Segments without a string in [0] are passed over, not refused.
        if (!segment.empty() && segment[0].is_string())
            out += segment[0].get_ref<const std::string&>();
    }
    return out;
}

std::string parse_single_answer(std::string_view body, std::string_view sent)
{
    const json root = parse_json(body);
    std::string out;
    std::string sources;
    // Stays false when no segment carries a source; there is then nothing to compare and the
    // translation is accepted as it is.
    bool any_source = false;
    for (const json& segment : segments_of(root)) {
        if (!segment.empty() && segment[0].is_string())
            out += segment[0].get_ref<const std::string&>();
        // A romanisation segment carries no source in [1] and translates nothing.
        if (segment.size() > 1 && segment[1].is_string() && !segment[0].is_null()) {
            sources += segment[1].get_ref<const std::string&>();
            any_source = true;
        }
    }
    // The sources are compared joined, as one text may come back in several segments.
    if (any_source && !same_text(sources, sent))
        misaligned("a translation of part of the text");
    return out;
}

std::vector<std::string> parse_joined_lines_answer(std::string_view body,
                                                   const std::vector<std::string>& lines)
{
    const json root = parse_json(body);
    std::vector<std::string> out;
    out.reserve(lines.size());
    std::string source;
    std::string translation;
    // Ends the line now being gathered. out.size() is the index of that line, so lines can only be
    // matched in the order sent, and the source must agree before anything is stored.
    const auto close_line = [&] {
        if (out.size() >= lines.size() || !same_text(source, lines[out.size()]))
            misaligned("segments that do not match the lines sent");
        // The feed that separated two lines often ends the translation too; it is cut off first,
        // so that folding sees only feeds inside the line.
        while (!translation.empty() && (translation.back() == '\n' || translation.back() == '\r'))
            translation.pop_back();
        out.push_back(text::fold_extra_line_feeds(translation, 0));
        source.clear();
        translation.clear();
    };
    for (const json& segment : segments_of(root)) {
        const bool has_translation = segment.size() > 0 && segment[0].is_string();
        const bool has_source = segment.size() > 1 && segment[1].is_string();
        if (!has_source) {
            // A romanisation segment carries neither; a translation without its source is doubt.
            if (has_translation)
                misaligned("a segment without its source text");
            continue;
        }
        const std::string& piece = segment[1].get_ref<const std::string&>();
        const auto feed = piece.find('\n');
        // A feed may only be the last character of a piece. "one\n" ends a line, but "one\ntwo"
        // covers two lines and its translation cannot be divided between them.
        if (feed != std::string::npos && feed + 1 != piece.size())
            misaligned("lines merged into one segment");
        // A line may be spread over several segments: "A ", "b\n", "c" are the two lines "A b" and
        // "c".
        source += piece;
        if (has_translation)
            translation += segment[0].get_ref<const std::string&>();
        if (feed != std::string::npos) {
            // Removes the feed, which belongs to the joining and not to the line compared.
            source.pop_back();
            close_line();
        }
    }
    // The last line was sent without a feed after it, so the loop leaves it open.
    if (out.size() + 1 == lines.size())
        close_line();
    // Catches missing lines, and source text left over after the last one.
    if (out.size() != lines.size() || !source.empty())
        misaligned("segments that do not match the lines sent");
    return out;
}

std::vector<std::string> parse_multi_answer(std::string_view body, std::size_t count,
                                            bool source_auto)
{
    const json root = parse_json(body);
    if (count == 1) {
        // One text may come back bare, flat as [translation, detected] or nested.
        if (root.is_string())
            return {root.get<std::string>()};
        // Here the root is itself the entry. Taken further down, ["Hallo", "en"] would count as
        // two translations for one text. The nested form [["Hallo", "en"]] does go on to the
        // general path.
        if (root.is_array() && !root.empty() && root[0].is_string())
            return {translation_of_entry(root, source_auto)};
    }
    if (!root.is_array())
        unexpected("not a list of translations");
    // Entries carry no source text, so their number and order are all that ties them to the texts.
    if (root.size() != count) {
        misaligned(std::to_string(root.size()) + " translations for " + std::to_string(count) +
                   " texts");
    }
    std::vector<std::string> out;
    out.reserve(count);
    for (const json& entry : root) {
        // With sl=auto every entry of a longer answer is [translation, detected].
        if (count > 1 && source_auto && !entry.is_array())
            unexpected("an entry that is not a list");
        out.push_back(translation_of_entry(entry, source_auto));
    }
    return out;
}

bool answer_too_long(std::string_view source, std::string_view translation)
{
    // A source of 20 code points allows up to 400, and 401 is too long. The fixed 200 leaves room
    // for very short sources.
    return text::code_point_count(translation) > 10 * text::code_point_count(source) + 200;
}

bool is_block_page(std::string_view body)
{
    // Only an HTML page: a JSON answer may quote these words from a subtitle.
    const auto first = body.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || body[first] != '<')
        return false;
    // Any one of the phrases is enough, matched with exact case.
    return body.find("<title>Sorry") != std::string_view::npos ||
           body.find("unusual traffic") != std::string_view::npos ||
           body.find("automated queries") != std::string_view::npos;
}

} // namespace translation_client
