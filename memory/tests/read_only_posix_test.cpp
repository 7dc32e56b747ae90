// A memory file the user may read but not write: the run is answered from it and keeps nothing
// new. Tried as a user who lacks the write permission: as root, a process that drops to nobody.
#include "memory/translation_memory.h"
#include "tests/support/temp_tree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using memory::TranslationMemory;

void answers_read_only(const fs::path& folder, const fs::path& file, bool folder_writable);

TEST(TranslationMemory, AFileThatCannotBeWrittenStillAnswersAndSaysSo)
{
    for (const bool folder_writable : {true, false}) {
        SCOPED_TRACE(folder_writable ? "in a folder the user may write"
                                     : "in a folder the user may not write");
        test_support::TempTree tree;
        const fs::path folder = tree.root() / "settings";
        fs::create_directories(folder);
        const fs::path file = folder / "memory.sqlite3";
        answers_read_only(folder, file, folder_writable);
    }
}

void answers_read_only(const fs::path& folder, const fs::path& file, bool folder_writable)
{
    TranslationMemory::open(file, nullptr)->store({{"Hello", "Xin chào"}}, "vi");
    // The folder lets anyone in, as a user's settings folder lets the user, or only in to read;
    // the file is read-only.
    fs::permissions(folder.parent_path(), fs::perms::all);
    fs::permissions(folder, folder_writable ? fs::perms::all
                                            : fs::perms::owner_read | fs::perms::owner_exec |
                                                  fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0)
            _exit(10);
        std::string warning;
        const auto m = TranslationMemory::open(file, &warning);
        int code = 0;
        if (!m->working())
            code = 1;
        else if (warning != "Translation memory is read-only: answers come from it, new answers "
                            "are not kept: " +
                                file.string())
            code = 2;
        else if (m->find({"Hello"}, "vi") !=
                 std::unordered_map<std::string, std::string>{{"Hello", "Xin chào"}})
            code = 3;
        m->store({{"New", "Mới"}}, "vi");
        if (code == 0 && (!m->find({"New"}, "vi").empty() || !m->take_warning().empty()))
            code = 4;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::permissions(folder, fs::perms::all); // for the tree's removal
}

} // namespace
