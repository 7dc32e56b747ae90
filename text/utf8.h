#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

struct Utf8Error
{
    std::size_t pos; // of the first byte of the bad sequence
    const char* why; // "overlong encoding", "truncated sequence", ...
};

// The first place where `bytes` are not UTF-8 in the strict sense.
[[nodiscard]] std::optional<Utf8Error> first_utf8_error(std::string_view bytes);

// Why a byte sequence is not UTF-8, and where: "invalid UTF-8 at byte 12: overlong encoding".
// Empty when the bytes are valid in the strict sense (no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence).
[[nodiscard]] std::optional<std::string> find_utf8_error(std::string_view bytes);

// Decodes the code point starting at bytes[pos] and advances pos past it. A byte that does not
// start a well-formed sequence yields U+FFFD and advances by one, so callers never loop forever.
char32_t next_code_point(std::string_view bytes, std::size_t& pos);

// The code point ending just before bytes[pos]; moves pos back to its first byte.
char32_t previous_code_point(std::string_view bytes, std::size_t& pos);

void append_utf8(std::string& out, char32_t cp);

// A name as it may be shown on a line of the log or a terminal: control characters escaped
// ("\n", "\t", "\x1b", "\u0085"), line and paragraph separators too ("\u2028"), and bytes that
// are not UTF-8 as U+FFFD, so that no name can start a line or an escape sequence of its own.
[[nodiscard]] std::string printable(std::string_view name);

// Number of code points in valid UTF-8.
[[nodiscard]] std::size_t code_point_count(std::string_view utf8);

} // namespace text
