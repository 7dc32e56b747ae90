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

TEST(TranslationMemory, AFileThatCannotBeWrittenStillAnswersAndSaysSo)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "memory.sqlite3";
    TranslationMemory::open(file, nullptr)->store({{"Hello", "Xin chào"}}, "vi");
    // The folder lets anyone in, as a user's settings folder lets the user; the file is read-only.
    fs::permissions(tree.root(), fs::perms::all);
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
}

} // namespace
