// What the command line does with input that is not a plain tree of subtitle files.
#include "cli/tests/cli_fixture.h"
#include "files/file_io.h"
#include "interface_texts/texts.h"
#include "tests/support/process.h"
#include "text/unicode.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Result = test_support::ProgramResult;

const std::string CUE = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";

// The command line's own fixture: the same program, tree and fake.
using HostileInput = Cli;

TEST_F(HostileInput, AFileThatIsNoSubtitleIsRefused)
{
    tree.write("in/Alpha.txt", CUE);
    const Result r = run({path("in/Alpha.txt")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "velmoro-srt-batch: not a folder or a subtitle file: " + path("in/Alpha.txt") + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tree.read("in/Alpha.txt"), CUE);
    EXPECT_EQ(service.request_count(), 0U);
}

TEST_F(HostileInput, AFileAboveTheSizeCapIsRefusedBeforeItIsRead)
{
    tree.write("in/Good.srt", CUE);
    const fs::path huge = tree.write("in/Huge.srt", CUE);
    fs::resize_file(huge, files::MAX_TEXT_FILE_BYTES + 1); // sparse: costs no disk
    const Result r = run({path("in")});
    EXPECT_EQ(r.code, 4) << r.out;
    EXPECT_NE(r.out.find("    \u274C Error reading file Huge.srt: larger than 64 MiB, far above "
                         "any subtitle file: '" +
                         path("in/Huge.srt") + "'\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "1 file could not be read\n");
    EXPECT_TRUE(tree.exists("in/Good_vi.srt"));
    EXPECT_FALSE(tree.exists("in/Huge_vi.srt"));
    EXPECT_EQ(fs::file_size(huge), files::MAX_TEXT_FILE_BYTES + 1);
    EXPECT_EQ(tree.read("in/Good.srt"), CUE);
}

} // namespace
