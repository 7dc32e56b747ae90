/*
 * Checks which files a folder walk takes as subtitle sources and which it leaves out as earlier
 * outputs. The name rule is tested alone through is_output_file; the other tests build a temporary
 * tree, run find_batch_srt_targets over it and compare the groups, mostly through the
 * one-line-per-folder text that describe makes. The suffix list handed in decides which names
 * count as translations, so the tests pass either the fallback catalogue's suffixes or an empty
 * list.
 */
#include "batch/catalogue.h"
#include "batch/discovery.h"
#include "tests/support/temp_tree.h"
#include "text/unicode.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using batch::find_batch_srt_targets;
using batch::is_output_file;
using test_support::TempTree;

// Built once, before the tests run. It holds "zh" and "zhtw" but not "zhcn", which decides two of
// the cases below.
const std::vector<std::string> FALLBACK = batch::all_suffixes(batch::fallback_catalogue());

TEST(OutputNames, RecognisesEveryCatalogueSuffixAndNew)
{
    struct Case
    {
        const char* name;
        bool output;
    };
    // An output name ends in an underscore, a known suffix and a subtitle extension, in whatever
    // case. Nothing needs to stand before the underscore, so "_vi.srt" counts, but "vi.srt" and
    // "Movie-vi.srt" lack the underscore and do not.
    const Case cases[] = {
        {"Movie_vi.SRT", true},
        {"Movie.SRT", false},
        {"episode_en.srt", true},
        {"Movie_zh.srt", true},
        {"Movie_zhcn.srt", false},
        {"Movie_ZHTW.Srt", true},
        {"clip_new.srt", true},
        {"clip_NEW.SRT", true},
        {"_vi.srt", true},
        {"vi.srt", false},
        {"Movie_vi.srt.bak", false},
        {"Movie-vi.srt", false},
        // The same rules for every format the walk takes.
        {"Movie_en.vtt", true},
        {"Movie_vi.ASS", true},
        {"Movie_new.ssa", true},
        {"Movie.vtt", false},
        {"Movie_vi.txt", false},
        {"Movie_vi.ass.bak", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_output_file(c.name, FALLBACK), c.output);
    }
    // Language suffixes come only from the list passed in, whereas "new" is recognised even with
    // an empty list.
    EXPECT_FALSE(is_output_file("Movie_vi.srt", {}));
    EXPECT_TRUE(is_output_file("Movie_new.srt", {}));
    EXPECT_TRUE(is_output_file("clip_it.srt", {"it"}));
}

// Writes each group as "[folder] name name", which lets one string check grouping, folder order
// and name order together. It also checks on the way that each file's path is its folder joined
// with its name.
std::string describe(const std::vector<batch::SourceGroup>& groups, const fs::path& root)
{
    std::string out;
    for (const auto& g : groups) {
        // The root relative to itself is ".", hence "[.]". The generic form uses forward slashes,
        // so "[A/x]" reads the same on Windows.
        out += "[" +
               text::path_to_utf8(fs::path(g.folder.lexically_relative(root).generic_u8string())) +
               "]";
        for (const auto& f : g.files) {
            out += " " + f.name;
            EXPECT_EQ(f.path, g.folder / text::utf8_to_path(f.name));
        }
        out += "\n";
    }
    return out;
}

TEST(Discovery, GroupsSourcesByFolderInPreOrderAndSortsNamesByCodePoint)
{
    const TempTree tree;
    // The names tell code point order from other orders: capitals come before small letters, and
    // Ep10 before Ep2 because '1' is below '2'. U+FF21 must precede U+1F3AC; comparing UTF-16
    // units would swap them, since the latter begins with the surrogate D83C.
    for (const char* name : {"zebra.srt", "\u00C9mile.srt", "B.srt", "a.srt", "Ep10.srt", "Ep2.srt",
                             "Movie.SRT", "Movie_vi.SRT", "x_new.srt", "subs.srt.bak", "readme.txt",
                             "\U0001F3AC.srt", "\uFF21.srt"})
        tree.write(name, "1");
    tree.write("A/x/deep.srt");
    // Folder A directly holds only an output, so it gets no group of its own, but the walk must
    // still go down into A/x.
    tree.write("A/only_vi.srt");
    tree.write("A/x/y/z/bottom.srt");
    tree.write("B/b.srt");
    tree.mkdir("empty");

    const auto groups = find_batch_srt_targets(tree.root(), FALLBACK);
    // Subfolders come in listing order, which is not sorted: rebuild the expectation from it.
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(tree.root()))
        if (e.is_directory() && e.path().filename() != "empty")
            top.push_back(text::path_to_utf8(e.path().filename()));
    std::string expected =
        "[.] B.srt Ep10.srt Ep2.srt Movie.SRT a.srt zebra.srt \u00C9mile.srt \uFF21.srt "
        "\U0001F3AC.srt\n";
    // Whichever of A and B is listed first, a folder's group comes before those of its subfolders:
    // A/x before A/x/y/z.
    for (const auto& t : top)
        expected += t == "A" ? "[A/x] deep.srt\n[A/x/y/z] bottom.srt\n" : "[B] b.srt\n";
    EXPECT_EQ(describe(groups, tree.root()), expected);
    EXPECT_EQ(groups.front().folder, tree.root());
}

TEST(Discovery, AssSsaAndWebVttAreFoundBesideSubRipAndTheirOutputsLeftOut)
{
    const TempTree tree;
    // Movie.sub and Movie.txt have extensions the walk does not take, so they appear neither as
    // sources nor as earlier outputs.
    for (const char* name : {"Movie.srt", "Movie.ass", "Anime.SSA", "Web.Vtt", "Movie_en.vtt",
                             "Movie_vi.ass", "Web_new.vtt", "Movie.sub", "Movie.txt"})
        tree.write(name, "1");
    batch::DiscoveryReport report;
    const auto groups = find_batch_srt_targets(tree.root(), FALLBACK, &report);
    EXPECT_EQ(describe(groups, tree.root()), "[.] Anime.SSA Movie.ass Movie.srt Web.Vtt\n");
    // The three outputs share one folder and make one report entry, with their names sorted.
    ASSERT_EQ(report.earlier_outputs.size(), 1U);
    EXPECT_EQ(report.earlier_outputs.front().first_names,
              (std::vector<std::string>{"Movie_en.vtt", "Movie_vi.ass", "Web_new.vtt"}));
}

TEST(Discovery, RootIsMadeAbsoluteAndNormalised)
{
    const TempTree tree;
    tree.write("sub/a.srt");
    // The trailing empty part adds a final separator. If it stayed, the folder would not equal
    // root/"sub", because std::filesystem counts an empty last element in comparisons.
    const auto groups = find_batch_srt_targets(tree.root() / "sub" / ".." / "sub" / "", FALLBACK);
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups[0].folder, tree.root() / "sub");
    // Compared as text, since path equality works element by element and would not notice
    // differently written separators.
    EXPECT_EQ(text::path_to_utf8(groups[0].files[0].path),
              text::path_to_utf8(tree.root() / "sub" / "a.srt"));

    // The current directory belongs to the whole process. It is put back before the assertions,
    // because a failing ASSERT returns at once and would leave later tests inside a deleted tree.
    const fs::path old = fs::current_path();
    fs::current_path(tree.root());
    const auto relative = find_batch_srt_targets("./sub//", FALLBACK);
    fs::current_path(old);
    ASSERT_EQ(relative.size(), 1U);
    EXPECT_EQ(relative[0].folder, tree.root() / "sub");
    // "/" on Linux, the current drive's root ("C:\\") on Windows.
    EXPECT_EQ(batch::absolute_normalized("/"), fs::absolute("/"));
}

TEST(Discovery, MissingRootOrFileRootGivesNothing)
{
    const TempTree tree;
    const auto file = tree.write("a.srt");
    // A missing root is an empty result, not an exception, and so is a root that is itself a
    // subtitle file.
    EXPECT_TRUE(find_batch_srt_targets(tree.root() / "missing", FALLBACK).empty());
    EXPECT_TRUE(find_batch_srt_targets(file, FALLBACK).empty());
}

TEST(Discovery, LinksToFoldersAreNotEnteredAndDanglingLinksAreFiles)
{
    const TempTree tree;
    tree.write("real/r.srt");
    std::error_code ec;
    // The link's name ends in .srt, so going by its name alone would list it as a source. The
    // error code form allows a skip where links may not be created.
    fs::create_directory_symlink(tree.root() / "real", tree.root() / "link.srt", ec);
    if (ec)
        GTEST_SKIP() << "this account may not create links (Windows needs a privilege): "
                     << ec.message();
    // This link leads back to the root, so following it would make the walk go round without end.
    fs::create_directory_symlink(tree.root(), tree.root() / "real" / "loop");
    // The link's target does not exist, yet the entry is still listed by its name.
    fs::create_symlink(tree.root() / "gone.srt", tree.root() / "dangling.srt");
    const auto groups = find_batch_srt_targets(tree.root(), FALLBACK);
    EXPECT_EQ(describe(groups, tree.root()), "[.] dangling.srt\n[real] r.srt\n");
}

TEST(Discovery, EmptyCatalogueTakesEarlierOutputsAsSources)
{
    const TempTree tree;
    tree.write("Movie.srt");
    tree.write("Movie_vi.srt");
    tree.write("Movie_new.srt");
    // With no suffixes Movie_vi.srt looks like any other source, while Movie_new.srt is still left
    // out.
    EXPECT_EQ(describe(find_batch_srt_targets(tree.root(), {}), tree.root()),
              "[.] Movie.srt Movie_vi.srt\n");
}

} // namespace
