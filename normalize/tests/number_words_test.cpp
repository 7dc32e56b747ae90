#include "normalize/number_words.h"

#include <gtest/gtest.h>

namespace {

using normalize::apply_rules;
using normalize::RunOptions;

constexpr RunOptions ALL_NUMBERS{.num4 = true, .num3 = true, .num2 = true};
constexpr RunOptions NUM2{.num2 = true};
constexpr RunOptions NUM3{.num3 = true};
constexpr RunOptions CLEAN{.clean = true};

TEST(NumberWords, WorkedValues)
{
    struct Case
    {
        const char* digits;
        const char* words;
    };
    const Case cases[] = {
        {"00", "không mươi"},
        {"01", "không mươi một"},
        {"05", "không mươi lăm"},
        {"10", "mười"},
        {"11", "mười một"},
        {"15", "mười lăm"},
        {"21", "hai mươi mốt"},
        {"25", "hai mươi lăm"},
        {"000", "không trăm"},
        {"105", "một trăm lẻ năm"},
        {"110", "một trăm mười"},
        {"111", "một trăm mười một"},
        {"345", "ba trăm bốn mươi lăm"},
        {"901", "chín trăm lẻ một"},
        {"0000", "không nghìn"},
        {"0500", "không nghìn năm trăm"},
        {"1001", "một nghìn không trăm lẻ một"},
        {"1010", "một nghìn không trăm mười"},
        {"1015", "một nghìn không trăm mười lăm"},
        {"1995", "một nghìn chín trăm chín mươi lăm"},
        {"2000", "hai nghìn"},
        {"2005", "hai nghìn không trăm lẻ năm"},
        {"2021", "hai nghìn không trăm hai mươi mốt"},
        {"2024", "hai nghìn không trăm hai mươi bốn"},
        {"2100", "hai nghìn một trăm"},
        // Beyond the worked table: every branch of the ten and unit words.
        {"99", "chín mươi chín"},
        {"115", "một trăm mười lăm"},
        {"120", "một trăm hai mươi"},
        {"151", "một trăm năm mươi mốt"},
        {"7011", "bảy nghìn không trăm mười một"},
        {"8888", "tám nghìn tám trăm tám mươi tám"},
        {"6070", "sáu nghìn không trăm bảy mươi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        const std::string_view d = c.digits;
        const std::string words = d.size() == 2   ? normalize::convert_2_digits(d)
                                  : d.size() == 3 ? normalize::convert_3_digits(d)
                                                  : normalize::convert_4_digits(d);
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(apply_rules(d, ALL_NUMBERS), c.words);
    }
}

TEST(NumberWords, WholeNumbersOnlyBetweenNonWordCharacters)
{
    struct Case
    {
        const char* in;
        RunOptions options;
        const char* out;
    };
    const Case cases[] = {
        {"Năm 2024 có 365 ngày và 12 tháng.", ALL_NUMBERS,
         "Năm hai nghìn không trăm hai mươi bốn có ba trăm sáu mươi lăm ngày và mười hai tháng."},
        {"Năm 2024 có 365 ngày và 12 tháng.", NUM2, "Năm 2024 có 365 ngày và mười hai tháng."},
        {"2000s x99 12_34 12345 \uFF12\uFF10\uFF12\uFF14\u5E74", ALL_NUMBERS,
         "2000s x99 12_34 12345 \uFF12\uFF10\uFF12\uFF14\u5E74"},
        {"12:30", ALL_NUMBERS, "mười hai:ba mươi"},
        {"\u0663\u0664", ALL_NUMBERS, "ba mươi bốn"},
        {"1,000", NUM3, "1,không trăm"},
        {"3.14", NUM2, "3.mười bốn"},
        {"-15", NUM2, "-mười lăm"},
        {"10\u00B2", NUM2, "10\u00B2"},
        {"\u216B12", NUM2, "\u216B12"},
        {"e\u030112", NUM2, "e\u0301mười hai"},
        {"\u00E912", NUM2, "\u00E912"},
        {"12\u200B34", NUM2, "mười hai\u200Bba mươi bốn"},
        {"12\uFF3F34", NUM2, "mười hai\uFF3Fba mươi bốn"},
        {"1\u0662\uFF13", NUM3, "một trăm hai mươi ba"},
        {"\U0001D7D0\U0001D7D1", NUM2, "hai mươi ba"},
        {"5", ALL_NUMBERS, "5"},
        {"\u4E0012 \u300712 \u246012 12\u00BD", NUM2, "\u4E0012 \u300712 \u246012 12\u00BD"},
        {"\uFEFF12\u200D", NUM2, "\uFEFFmười hai\u200D"},
        {"(12) [345] {2024}", ALL_NUMBERS,
         "(mười hai) [ba trăm bốn mươi lăm] {hai nghìn không trăm hai mươi bốn}"},
        {"", ALL_NUMBERS, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(apply_rules(c.in, c.options), c.out);
    }
}

TEST(WhitespaceCleanup, CollapsesTheWhitespaceSetAndTrims)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {" \t\n\u3000 ", ""},
        {"a \t b", "a b"},
        {"Hello\nworld", "Hello world"},
        {"a\u00A0b\u202Fc", "a b c"},
        {"a\u200Bb\uFEFFc\u180Ed", "a\u200Bb\uFEFFc\u180Ed"},
        {"\u200B a \u200B", "\u200B a \u200B"},
        {"  Xin  ch\u00E0o\r\n", "Xin ch\u00E0o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(apply_rules(c.in, CLEAN), c.out);
    }
}

TEST(ApplyRules, NumbersFirstThenCleanupAndNothingWhenAllOff)
{
    EXPECT_EQ(apply_rules("  12 \n 2024  ", RunOptions{.num4 = true, .num2 = true, .clean = true}),
              "mười hai hai nghìn không trăm hai mươi bốn");
    EXPECT_EQ(apply_rules("  12 \n 2024  ", RunOptions{}), "  12 \n 2024  ");
}

} // namespace
