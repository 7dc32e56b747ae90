#pragma once

#include "translation_client/client.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace translation_client {

// A well-formed answer that does not line up with the texts sent (another count, lines merged
// or reordered): the service is reachable, but the answer must not be used.
class MisalignedAnswer : public Error
{
public:
    using Error::Error;
};

// The translation in a translate_a/single answer: every segment's [0] that is a string, joined.
// Throws Error ("unexpected answer from the service: ...") on any other shape.
[[nodiscard]] std::string parse_single_answer(std::string_view body);

// As parse_single_answer for an answer to `sent`: the source texts its segments carry must
// cover `sent` (blanks aside), or the answer translates only part of it and throws
// MisalignedAnswer.
[[nodiscard]] std::string parse_single_answer(std::string_view body, std::string_view sent);

// The translations of `lines` sent joined by line feeds as one translate_a/single text. Each
// segment carries the source text it was translated from: the segments are mapped back to the
// lines by it, and an answer that does not map one to one (lines merged into one segment,
// reordered, altered or missing) throws MisalignedAnswer; another shape throws Error. Line feeds
// inside a line's translation become blanks: a line sent comes back as one line.
[[nodiscard]] std::vector<std::string>
parse_joined_lines_answer(std::string_view body, const std::vector<std::string>& lines);

// The translations in a translate_a/t answer to `count` texts. With `source_auto` (sl=auto)
// the last slot of an entry is the detected language; every other string slot of an entry
// belongs to its translation, which the service sometimes splits. Throws MisalignedAnswer for
// another number of entries, Error for another shape.
[[nodiscard]] std::vector<std::string> parse_multi_answer(std::string_view body, std::size_t count,
                                                          bool source_auto = true);

// A translation more than ten times as long as its source, plus 200 characters: padding or the
// text of other texts, never a translation of this one.
[[nodiscard]] bool answer_too_long(std::string_view source, std::string_view translation);

// True for Google's "unusual traffic" HTML page, whatever status it came with.
[[nodiscard]] bool is_block_page(std::string_view body);

} // namespace translation_client
