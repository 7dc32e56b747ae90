/*
 * Checks the UTF-8 layer: find_utf8_error returns nothing for valid bytes and a message with a
 * position otherwise, the two stepping functions move a byte offset forwards and backwards, and
 * printable makes a name fit to show on one line. The stepping functions accept invalid input, so
 * they can be used without validating first.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Utf8Validation, AcceptsWellFormedTextOfEveryLength)
{
    EXPECT_FALSE(text::find_utf8_error(""));
    // One sequence of each length from one to four bytes; the last is U+10FFFF, the highest code
    // point.
    EXPECT_FALSE(
        text::find_utf8_error("ascii \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\x89 \xF4\x8F\xBF\xBF"));
    EXPECT_FALSE(text::find_utf8_error("\xEF\xBB\xBF"
                                       "BOM is a character"));
    EXPECT_FALSE(text::find_utf8_error("\xED\x9F\xBF \xEE\x80\x80")); // U+D7FF, U+E000
}

TEST(Utf8Validation, RejectsEachKindOfInvalidSequenceWithItsPosition)
{
    struct Case
    {
        std::string bytes;
        std::string error;
    };
    // The position is that of the sequence's first byte, not of the byte that breaks it: "ok "
    // followed by three bytes of a four-byte sequence reports 3. C0 AF would decode to "/", which
    // has a one-byte form, and is therefore overlong.
    const Case cases[] = {
        {"ab\xC0\xAF", "invalid UTF-8 at byte 2: overlong encoding"},
        {"\xE0\x80\xAF", "invalid UTF-8 at byte 0: overlong encoding"},
        {"\xF0\x8F\xBF\xBF", "invalid UTF-8 at byte 0: overlong encoding"},
        {"x\xED\xA0\x80", "invalid UTF-8 at byte 1: encoded surrogate"},
        {"\xED\xBF\xBF", "invalid UTF-8 at byte 0: encoded surrogate"},
        {"\xF4\x90\x80\x80", "invalid UTF-8 at byte 0: code point above U+10FFFF"},
        {"\xF5\x80\x80\x80", "invalid UTF-8 at byte 0: code point above U+10FFFF"},
        {"\xFF", "invalid UTF-8 at byte 0: code point above U+10FFFF"},
        {"a\x80", "invalid UTF-8 at byte 1: unexpected continuation byte"},
        {"\xE4\xB8", "invalid UTF-8 at byte 0: truncated sequence at end of data"},
        {"\xE4\xB8x", "invalid UTF-8 at byte 0: truncated sequence"},
        {"ok \xF0\x9F\x8E", "invalid UTF-8 at byte 3: truncated sequence at end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(text::find_utf8_error(c.bytes), c.error);
    }
}

TEST(Utf8Iteration, WalksCodePointsBothWaysAndSurvivesBadBytes)
{
    const std::string s = "a\xC3\xA9\xF0\x9D\x9F\x90"; // a, é, U+1D7D0
    std::size_t pos = 0;
    EXPECT_EQ(text::next_code_point(s, pos), U'a');
    EXPECT_EQ(text::next_code_point(s, pos), U'\u00E9');
    EXPECT_EQ(text::next_code_point(s, pos), U'\U0001D7D0');
    EXPECT_EQ(pos, s.size());
    EXPECT_EQ(text::previous_code_point(s, pos), U'\U0001D7D0');
    EXPECT_EQ(text::previous_code_point(s, pos), U'\u00E9');
    // Stepping back over the four-byte and the two-byte character leaves the offset just behind
    // "a".
    EXPECT_EQ(pos, 1U);

    const std::string bad = "\xC3";
    pos = 0;
    // A bad byte yields U+FFFD and still moves the offset by one; loops that run until the end of
    // the string depend on that to finish.
    EXPECT_EQ(text::next_code_point(bad, pos), U'\uFFFD');
    EXPECT_EQ(pos, 1U);
    EXPECT_EQ(text::code_point_count(s), 3U);
}

// A name as shown: nothing in it can start a line or an escape sequence.
TEST(Utf8Printable, EscapesControlsSeparatorsAndBadBytes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Movie.srt", "Movie.srt"},
        {"Phim t\u1EADp 1.srt", "Phim t\u1EADp 1.srt"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"c1\u0085", "c1\\u0085"},
        {"ls\u2028ps\u2029", "ls\\u2028ps\\u2029"},
        {"bad\xff\xc3", "bad\uFFFD\uFFFD"},
        {"C:\\Films\\a.srt", "C:\\Films\\a.srt"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(text::printable(name), shown) << name;
}

} // namespace
