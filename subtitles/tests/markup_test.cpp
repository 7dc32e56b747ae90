/*
 * Runs unwrap over a table of cue texts and compares the three parts it returns: the markup before
 * the text, the text itself and the markup after it.
 */
#include "subtitles/markup.h"

#include <gtest/gtest.h>

namespace {

// A wrapper is set aside if it encloses the whole text, or if each piece has the same wrapper with
// a blank between: "<b>a</b> <b>b</b> <b>c</b>" gives "a b c" inside one pair. Tag names match in
// any case, and the tags keep their spelling.
TEST(Markup, OnlyMarkupThatWrapsTheWholeTextIsSetAside)
{
    struct Case
    {
        std::string in, prefix, inner, suffix;
    };
    // Two fonts with different colors are different wrappers, so that text stays whole. A leading
    // blank is enough to stop the match, as in " <i>lead</i>".
    const Case cases[] = {
        {"<i>Hello there</i>", "<i>", "Hello there", "</i>"},
        {"<i>First line</i> <i>second line</i>", "<i>", "First line second line", "</i>"},
        {"{\\an8}<i>Sung 2024</i>", "{\\an8}<i>", "Sung 2024", "</i>"},
        {"{\\an1}{\\pos(10,20)}Top", "{\\an1}{\\pos(10,20)}", "Top", ""},
        {"<font color=\"#ff0000\">Red alert</font>", "<font color=\"#ff0000\">", "Red alert",
         "</font>"},
        {"<FONT Color=\"red\">Loud</Font>", "<FONT Color=\"red\">", "Loud", "</Font>"},
        {"<I>Shout</I>", "<I>", "Shout", "</I>"},
        {"<b>a</b> <b>b</b> <b>c</b>", "<b>", "a b c", "</b>"},
        {"{\\an8}", "{\\an8}", "", ""},
        {"<i></i>", "<i>", "", "</i>"},
        // Anything else goes as it is, the leading override blocks still set aside.
        {"Plain <i>inner</i> text", "", "Plain <i>inner</i> text", ""},
        {"<i>a</i> and <i>b</i>", "", "<i>a</i> and <i>b</i>", ""},
        {"<i>x <b>y</b></i>", "", "<i>x <b>y</b></i>", ""},
        {"<font color=\"a\">one</font> <font color=\"b\">two</font>", "",
         "<font color=\"a\">one</font> <font color=\"b\">two</font>", ""},
        {"<i>Unclosed", "", "<i>Unclosed", ""},
        {"<i>Mismatched</b>", "", "<i>Mismatched</b>", ""},
        {"{\\an8}<i>x <b>y</b></i>", "{\\an8}", "<i>x <b>y</b></i>", ""},
        {"Text {\\an8}after", "", "Text {\\an8}after", ""},
        {"{\\an8 unclosed", "", "{\\an8 unclosed", ""},
        {"<fontish>no</fontish>", "", "<fontish>no</fontish>", ""},
        {"<i>1 < 2</i>", "<i>", "1 < 2", "</i>"},
        {" <i>lead</i>", "", " <i>lead</i>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The three parts put together give the input again, except where repeated wrappers were
        // merged into one.
        const subtitles::Wrapped w = subtitles::unwrap(c.in);
        EXPECT_EQ(w.prefix, c.prefix);
        EXPECT_EQ(w.inner, c.inner);
        EXPECT_EQ(w.suffix, c.suffix);
    }
}

} // namespace
