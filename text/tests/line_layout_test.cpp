/*
 * Checks the measuring and breaking of subtitle lines: display_width counts columns rather than
 * bytes or code points, and break_into_lines spreads a text over at most the requested number of
 * lines, joined by the caller's separator.
 */
#include "text/line_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(LineLayout, WidthCountsWideCharactersTwiceAndCombiningMarksNot)
{
    EXPECT_EQ(text::display_width("Hello"), 5U);
    EXPECT_EQ(text::display_width("\u4F60\u597D"), 4U);  // 你好
    EXPECT_EQ(text::display_width("e\u0301"), 1U);       // e + combining acute
    EXPECT_EQ(text::display_width("\uFF21\uFF22"), 4U);  // full-width AB
    // Ten bytes but eight columns, as the precomposed letter takes three bytes and one column.
    EXPECT_EQ(text::display_width("Vi\u1EC7t Nam"), 8U); // precomposed
}

TEST(LineLayout, LinesAreBalancedAtThePlacesALineMayBreak)
{
    struct Case
    {
        const char* text;
        std::size_t lines;
        const char* expected;
    };
    // A blank at a break gives way to the separator: the first text splits into 12 and 12 columns.
    // The Chinese one has no blanks and splits between characters, six on each side.
    const Case cases[] = {
        {"Hello there, how are you?", 2, "Hello there,|how are you?"},
        {"Hello there, how are you?", 1, "Hello there, how are you?"},
        {"one two three four five six", 3, "one two|three four|five six"},
        {"Unbreakable", 2, "Unbreakable"}, // nowhere to break: one line
        {"Two words", 3, "Two|words"},     // fewer places than lines
        {"\u4F60\u597D\uFF0C\u4F60\u4ECA\u5929\u8FC7\u5F97\u600E\u4E48\u6837\uFF1F", 2,
         "\u4F60\u597D\uFF0C\u4F60\u4ECA\u5929|\u8FC7\u5F97\u600E\u4E48\u6837\uFF1F"},
        // The punctuation stays with its word; no line starts with it.
        {"\u3053\u3093\u306B\u3061\u306F\u3002\u5143\u6C17\u3067\u3059\u304B\uFF1F", 2,
         "\u3053\u3093\u306B\u3061\u306F\u3002|\u5143\u6C17\u3067\u3059\u304B\uFF1F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::break_into_lines(c.text, c.lines, "|"), c.expected);
    }
    // The separator is inserted as given, here the two characters backslash and N.
    EXPECT_EQ(text::break_into_lines("Hello there, how are you?", 2, "\\N"),
              "Hello there,\\Nhow are you?");
}

} // namespace
