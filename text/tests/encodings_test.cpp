#include "files/file_io.h"
#include "tests/support/temp_tree.h"
#include "text/encodings.h"

#include <gtest/gtest.h>

namespace {

using test_support::TempTree;

std::string utf16(std::u16string_view s, bool little_endian, bool mark = true)
{
    std::string out;
    if (mark)
        out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : s) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += little_endian ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

std::string utf32(std::u32string_view s, bool little_endian)
{
    std::string out =
        little_endian ? std::string("\xFF\xFE\0\0", 4) : std::string("\0\0\xFE\xFF", 4);
    for (const char32_t u : s) {
        std::string unit(4, '\0');
        for (int i = 0; i < 4; ++i)
            unit[static_cast<std::size_t>(little_endian ? i : 3 - i)] =
                static_cast<char>((u >> (8 * i)) & 0xFF);
        out += unit;
    }
    return out;
}

// A film's cue in each Unicode form Windows tools save, with and without a final line end.
TEST(UnicodeFiles, FilesWithAByteOrderMarkAreDecoded)
{
    const std::u16string cue16 = u"1\r\n00:00:01,000 --> 00:00:02,000\r\nXin chào 你好 \U0001F3AC";
    const std::u32string cue32 = U"1\r\n00:00:01,000 --> 00:00:02,000\r\nXin chào 你好 \U0001F3AC";
    const std::string expected = "\uFEFF1\n00:00:01,000 --> 00:00:02,000\nXin chào 你好 \U0001F3AC";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"UTF-16 LE", utf16(cue16, true), expected},
        {"UTF-16 BE", utf16(cue16, false), expected},
        {"UTF-16 LE, final line end", utf16(cue16 + u"\r\n", true), expected + "\n"},
        {"UTF-32 LE", utf32(cue32, true), expected},
        {"UTF-32 BE, final line end", utf32(cue32 + U"\r\n", false), expected + "\n"},
        {"UTF-16 LE mark only", utf16(u"", true), "\uFEFF"},
    };
    const TempTree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::read_text_file(tree.write("a.srt", c.bytes)), c.text);
    }
}

TEST(UnicodeFiles, BadUnitsFailTheReadAndNothingIsReplaced)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"unpaired high surrogate", utf16(u"a\xD800z", true),
         "invalid UTF-16LE at byte 4: unpaired surrogate"},
        {"lone low surrogate", utf16(u"a\xDC00", false),
         "invalid UTF-16BE at byte 4: unpaired surrogate"},
        {"odd length", utf16(u"ab", true) + "c",
         "invalid UTF-16LE at byte 6: the length is not whole units"},
        {"above U+10FFFF", utf32(U"a", true) + std::string("\0\0\x11\0", 4),
         "invalid UTF-32LE at byte 8: code point above U+10FFFF"},
    };
    const TempTree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)files::read_text_file(tree.write("a.srt", c.bytes));
            ADD_FAILURE() << "read";
        } catch (const text::FileError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(LegacyFiles, RefusalSaysWhereAndWhatTheFileLooksLike)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        {"windows-1252",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nIt was 84\xB0"
         "F in Z\xFCrich, tr\xE8s chaud.\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n\xC0 "
         "bient\xF4t, gar\xE7on!\r\n",
         "not UTF-8 (byte 0xB0 at line 3, column 10); it looks like windows-1252 text: save it as "
         "UTF-8"},
        {"windows-1258",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nXin ch\xE0o c\xE1"
         "c ba\xF2n, h\xF4m nay tr\xF5\xCCi \xF0"
         "e\xF2p qu\xE1.\r\n",
         // ICU has no detector for windows-1258: the hint names its Latin neighbour.
         "not UTF-8 (byte 0xE0 at line 3, column 7); it looks like windows-1252 text: save it as "
         "UTF-8"},
        {"GBK",
         "1\r\n00:00:01,000 --> "
         "00:00:02,"
         "000\r\n\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\xA3\xA1\xBD\xF1\xCC\xEC\xCC\xEC\xC6\xF8"
         "\xBA\xDC\xBA\xC3\xA1\xA3\r\n",
         "not UTF-8 (byte 0xC4 at line 3, column 1); it looks like GB18030 text: save it as UTF-8"},
        {"UTF-16 without a mark",
         utf16(u"1\r\n00:00:01,000 --> 00:00:02,000\r\nCaf\u00E9 d\u00E9j\u00E0 vu\r\n", true,
               false),
         "not UTF-8 (byte 0xE9 at offset 74); it looks like UTF-16LE text: save it as UTF-8"},
        {"no guess", "1\nok\n\xC0\xAF",
         "not UTF-8 (byte 0xC0 at line 3, column 1: overlong encoding)"},
    };
    const TempTree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)files::read_text_file(tree.write("a.srt", c.bytes));
            ADD_FAILURE() << "read";
        } catch (const text::FileError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

} // namespace
