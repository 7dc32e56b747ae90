#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace translation_client {

// Percent-encodes UTF-8 for a URL query or a form body; unreserved characters stay.
[[nodiscard]] std::string percent_encode(std::string_view s);

// The translation in a translate_a/single answer: every segment's [0] that is a string, joined.
// Throws Error ("unexpected answer from the service: ...") on any other shape.
[[nodiscard]] std::string parse_single_answer(std::string_view body);

// The translations in a translate_a/t answer to `count` texts sent with sl=auto.
// Throws Error when the shape or the number of entries is not what was asked for.
[[nodiscard]] std::vector<std::string> parse_multi_answer(std::string_view body, std::size_t count);

// True for Google's "unusual traffic" page.
[[nodiscard]] bool is_block_page(long status, std::string_view body);

} // namespace translation_client
