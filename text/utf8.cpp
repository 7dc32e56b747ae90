/*
 * Checks, decodes and encodes UTF-8 and turns names into text fit for one line of output. The
 * checker and the forward decoder both ask sequence_length, so they agree on what is well-formed;
 * the backward decoder guesses a first byte and confirms it by decoding forward. Positions are
 * byte offsets into the caller's view, and nothing is kept between calls. printable runs the
 * decoder and the encoder in turn, which is how bad bytes come out as U+FFFD.
 */
#include "text/utf8.h"

namespace text {
namespace {

std::string describe(std::size_t pos, const char* what)
{
    return "invalid UTF-8 at byte " + std::to_string(pos) + ": " + what;
}

bool is_continuation(unsigned char b)
{
    return (b & 0xC0U) == 0x80U;
}

// Length of the well-formed sequence at pos, or 0 with `why` set.
std::size_t sequence_length(std::string_view s, std::size_t pos, const char*& why)
{
    // Read without a bounds check: pos must be below s.size().
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80U)
        return 1;
    std::size_t len = 0;
    // lo and hi bound the second byte only; later bytes may be anything from 80 to BF.
    unsigned char lo = 0x80U;
    unsigned char hi = 0xBFU;
    if (b0 >= 0xC2U && b0 <= 0xDFU) {
        len = 2;
    } else if (b0 >= 0xE0U && b0 <= 0xEFU) {
        len = 3;
        // E0 followed by a byte below A0 would encode a value under U+0800, which fits in two
        // bytes. ED followed by one above 9F would land in the surrogates, U+D800 to U+DFFF.
        if (b0 == 0xE0U)
            lo = 0xA0U;
        if (b0 == 0xEDU)
            hi = 0x9FU;
    } else if (b0 >= 0xF0U && b0 <= 0xF4U) {
        len = 4;
        // F0 90 80 80 is U+10000, the first value that needs four bytes, and F4 8F BF BF is
        // U+10FFFF, the last one allowed.
        if (b0 == 0xF0U)
            lo = 0x90U;
        if (b0 == 0xF4U)
            hi = 0x8FU;
    } else {
        why = (b0 == 0xC0U || b0 == 0xC1U) ? "overlong encoding"
              : is_continuation(b0)        ? "unexpected continuation byte"
                                           : "code point above U+10FFFF";
        return 0;
    }
    // The size is tested first, so a sequence cut at the end of the data is not read past it.
    if (pos + 1 >= s.size() || !is_continuation(static_cast<unsigned char>(s[pos + 1]))) {
        why = pos + 1 >= s.size() ? "truncated sequence at end of data" : "truncated sequence";
        return 0;
    }
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    if (b1 < lo || b1 > hi) {
        // The first byte alone tells the reason: ED and F4 narrow only hi, and the other two that
        // narrow a bound, E0 and F0, narrow only lo.
        why = b0 == 0xEDU   ? "encoded surrogate"
              : b0 == 0xF4U ? "code point above U+10FFFF"
                            : "overlong encoding";
        return 0;
    }
    for (std::size_t i = 2; i < len; ++i) {
        if (pos + i >= s.size()) {
            why = "truncated sequence at end of data";
            return 0;
        }
        if (!is_continuation(static_cast<unsigned char>(s[pos + i]))) {
            why = "truncated sequence";
            return 0;
        }
    }
    return len;
}

} // namespace

std::optional<std::string> find_utf8_error(std::string_view bytes)
{
    if (const auto error = first_utf8_error(bytes))
        return describe(error->pos, error->why);
    return std::nullopt;
}

std::optional<Utf8Error> first_utf8_error(std::string_view bytes)
{
    std::size_t pos = 0;
    // pos moves by whole sequences, so it stands on a first byte or on the error to report.
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80U) {
            ++pos;
            continue;
        }
        const char* why = "";
        const std::size_t len = sequence_length(bytes, pos, why);
        if (len == 0)
            return Utf8Error{pos, why};
        pos += len;
    }
    return std::nullopt;
}

char32_t next_code_point(std::string_view bytes, std::size_t& pos)
{
    // pos must be below bytes.size(); the caller tests for the end.
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    if (b0 < 0x80U) {
        ++pos;
        return b0;
    }
    const char* why = "";
    const std::size_t len = sequence_length(bytes, pos, why);
    if (len == 0) {
        // One byte only, since the next may start a good sequence: E2 41 gives U+FFFD and then
        // 'A'.
        ++pos;
        return 0xFFFD;
    }
    // The mask drops the length bits of the first byte, and each later byte adds six bits. E2 82
    // AC goes 0x2, 0x82, 0x20AC.
    char32_t cp = b0 & (len == 2 ? 0x1FU : len == 3 ? 0x0FU : 0x07U);
    for (std::size_t i = 1; i < len; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(bytes[pos + i]) & 0x3FU);
    pos += len;
    return cp;
}

char32_t previous_code_point(std::string_view bytes, std::size_t& pos)
{
    // pos must be at least 1, or the subtraction wraps around.
    std::size_t start = pos - 1;
    // Goes back at most four bytes, the longest sequence there is.
    while (start > 0 && pos - start < 4 &&
           is_continuation(static_cast<unsigned char>(bytes[start])))
        --start;
    std::size_t probe = start;
    const char32_t cp = next_code_point(bytes, probe);
    // With 'A' and a stray 80 before pos, start lands on 'A' and decoding ends one byte short of
    // pos, so the stray byte is reported by itself.
    if (probe != pos) {
        // Not a well-formed sequence ending at pos: step back one byte only.
        --pos;
        return 0xFFFD;
    }
    pos = start;
    return cp;
}

// The length follows from the size of cp alone, so the caller must pass a valid code point. U+00E9
// becomes C3 A9.
void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t code_point_count(std::string_view utf8)
{
    std::size_t n = 0;
    // Each sequence has exactly one byte that is not a continuation, its first.
    for (const char c : utf8)
        n += is_continuation(static_cast<unsigned char>(c)) ? 0U : 1U;
    return n;
}

// A backslash in the name is copied as it is, so the result is for showing and cannot be turned
// back into the name.
std::string printable(std::string_view name)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t c = next_code_point(name, pos);
        if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\r') {
            out += "\\r";
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += HEX[(c >> 4) & 0xF];
            out += HEX[c & 0xF];
        } else if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HEX[(c >> shift) & 0xF];
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

} // namespace text
