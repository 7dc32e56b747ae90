/*
 * Checks the translation memory against real SQLite files in temporary folders, first by itself
 * and then behind the client that answers from it. Most tests store entries, let the memory go out
 * of scope so that the file is closed, and open it again to see what was kept, pruned or replaced.
 * Damage is made by overwriting bytes directly, and a raw SQLite connection plays a second program
 * where locks matter. That connection has to stay open while the memory is being opened or read,
 * because the locks it holds are what is tested.
 */
#include "memory/memory_client.h"
#include "memory/translation_memory.h"
#include "tests/support/temp_tree.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

namespace fs = std::filesystem;
using memory::TranslationMemory;

TEST(TranslationMemory, KeepsTranslationsByExactTextAndTarget)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "settings" / "memory.sqlite3";
    {
        std::string warning;
        auto m = TranslationMemory::open(file, &warning);
        EXPECT_EQ(warning, "");
        // The trailing space makes "Hello " an entry of its own, and "2024" is kept although its
        // translation equals its source.
        m->store({{"Hello", "Xin chào"}, {"Hello ", "Chào "}, {"2024", "2024"}}, "vi");
        m->store({{"Hello", "你好"}}, "zh-CN");
    }
    // The first memory was closed at the end of the block, so these answers are read back from the
    // file.
    auto m = TranslationMemory::open(file, nullptr);
    const auto found = m->find({"Hello", "Hello ", "hello", "2024", "Hello"}, "vi");
    EXPECT_EQ(found, (std::unordered_map<std::string, std::string>{
                         {"Hello", "Xin chào"}, {"Hello ", "Chào "}, {"2024", "2024"}}));
    EXPECT_EQ(m->find({"Hello"}, "zh-CN").at("Hello"), "你好");
    // Three distinct texts found for "vi" and one for "zh-CN". The second "Hello" in the same
    // look-up adds nothing, and "hello" is a miss because case counts.
    EXPECT_EQ(m->hits, 4U);
    EXPECT_EQ(m->entry_count(), 4U);
}

TEST(TranslationMemory, ADamagedFileIsMovedAsideAndANewOneStarted)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "memory.sqlite3";
    std::string junk(8192, '\0');
    // A fixed pattern, so each run sees the same bytes. The first is 13, so the file does not
    // begin with SQLite's header text and is refused as not a database.
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::ofstream(file, std::ios::binary) << junk;

    std::string warning;
    auto m = TranslationMemory::open(file, &warning);
    ASSERT_TRUE(m->working());
    EXPECT_TRUE(warning.starts_with("Translation memory was damaged (")) << warning;
    m->store({{"a", "b"}}, "vi");
    EXPECT_EQ(m->entry_count(), 1U);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(tree.root()))
        aside += e.path().filename().string().starts_with("memory.sqlite3.corrupt-") ? 1 : 0;
    EXPECT_EQ(aside, 1);
}

TEST(TranslationMemory, PrunesTheOldestUseBeyondItsBound)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "memory.sqlite3";
    {
        auto m = TranslationMemory::open(file, nullptr);
        std::vector<std::pair<std::string, std::string>> many;
        for (int i = 0; i < 150; ++i)
            many.emplace_back("text " + std::to_string(i), "t");
        m->store(many, "vi");
    }
    auto m = TranslationMemory::open(file, nullptr, {.max_entries = 100});
    // Opening 150 entries with a bound of 100 prunes to 90 or fewer, below the bound itself, so
    // that the next few entries do not call for pruning again.
    EXPECT_LE(m->entry_count(), 90U);
    EXPECT_GT(m->entry_count(), 0U);
}

// A client that answers "T(text)" and counts what it was asked.
struct CountingClient final : translation_client::LocalClient
{
    std::vector<std::string> translate_batch(const std::vector<std::string>& texts) override
    {
        std::vector<std::string> out;
        for (const auto& t : texts) {
            asked.push_back(t);
            out.push_back(t.empty() ? t : "T(" + t + ")");
        }
        return out;
    }
    std::string translate(const std::string& text) override
    {
        // Thrown before the text is noted, so a refused text does not show in `asked`.
        if (text == "refused")
            throw translation_client::Error("HTTP 500");
        asked.push_back(text);
        return "T(" + text + ")";
    }
    std::vector<std::string> asked;
};

TEST(MemoryClient, AnswersWhatItKnowsAndRemembersOnlyAnswers)
{
    test_support::TempTree tree;
    auto m = TranslationMemory::open(tree.root() / "memory.sqlite3", nullptr);
    m->store({{"known", "K"}}, "vi");
    auto inner = std::make_unique<CountingClient>();
    CountingClient* counting = inner.get();
    memory::MemoryClient client(std::move(inner), m, "vi", memory::MemoryMode::ReadWrite);
    EXPECT_EQ(client.translate_batch({"known", "new", "", "new"}),
              (std::vector<std::string>{"K", "T(new)", "", "T(new)"}));
    // "known" came from the memory and the empty text was not sent at all, while the repeated
    // "new" is passed on both times.
    EXPECT_EQ(counting->asked, (std::vector<std::string>{"new", "new"}));
    EXPECT_THROW((void)client.translate("refused"), translation_client::Error);
    // The failed text left no entry, nor did the empty one.
    EXPECT_EQ(m->find({"new", "refused", ""}, "vi"),
              (std::unordered_map<std::string, std::string>{{"new", "T(new)"}}));

    auto refresh_inner = std::make_unique<CountingClient>();
    CountingClient* refreshing = refresh_inner.get();
    memory::MemoryClient refresh(std::move(refresh_inner), m, "vi", memory::MemoryMode::WriteOnly);
    EXPECT_EQ(refresh.translate("known"), "T(known)");
    EXPECT_EQ(refreshing->asked, (std::vector<std::string>{"known"}));
    // WriteOnly asked again despite the stored "K", and the fresh answer replaced it.
    EXPECT_EQ(m->find({"known"}, "vi").at("known"), "T(known)");
}

// Each engine's answers are its own: a DeepL answer never serves google-web, and the rows of a
// memory written before engines existed (plain targets) keep serving google-web.
TEST(MemoryClient, EachEngineIsServedOnlyItsOwnAnswers)
{
    test_support::TempTree tree;
    auto m = TranslationMemory::open(tree.root() / "memory.sqlite3", nullptr);
    m->store({{"old", "from before"}}, "vi");
    const auto factory = [](const std::string&, const std::string&) {
        return std::make_unique<CountingClient>();
    };
    auto deepl = memory::with_memory(factory, m, memory::MemoryMode::ReadWrite,
                                     translation_client::EngineId::DeepL)("auto", "vi");
    // The stored row is under plain "vi" while this client looks under "deepl:vi", so it has to
    // ask.
    EXPECT_EQ(deepl->translate("old"), "T(old)");
    EXPECT_EQ(deepl->translate("line"), "T(line)");
    deepl.reset();
    auto web = memory::with_memory(factory, m, memory::MemoryMode::ReadWrite)("auto", "vi");
    // With no engine given, google-web is taken, whose target is plain "vi", the one the old row
    // was stored under.
    EXPECT_EQ(web->translate("old"), "from before");
    EXPECT_EQ(web->translate("line"), "T(line)");
    EXPECT_EQ(m->find({"old", "line"}, "deepl:vi").size(), 2U);
}

} // namespace

namespace {

// A memory of many entries, closed, with one page in the middle of the file overwritten.
void write_damaged_memory(const fs::path& file)
{
    {
        // Closing the last connection moves the write-ahead log into the main file. Without this
        // block, the size taken below could miss most of the rows.
        auto m = TranslationMemory::open(file, nullptr);
        std::vector<std::pair<std::string, std::string>> many;
        for (int i = 0; i < 3000; ++i)
            many.emplace_back("a subtitle line number " + std::to_string(i), "translated");
        m->store(many, "vi");
    }
    const auto size = fs::file_size(file);
    ASSERT_GT(size, 20U * 4096);
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    // Integer division rounds down to the start of a page: 41 pages of 4096 bytes give page index
    // 20, offset 81920. The first page stays whole, so the file still opens as a database and the
    // damage shows only when the pages are read.
    f.seekp(static_cast<std::streamoff>(size / 4096 / 2 * 4096));
    const std::string junk(4096, '\x55');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Matched by prefix, since the rest of the name is the time of the move.
int files_moved_aside(const fs::path& folder)
{
    int aside = 0;
    for (const auto& e : fs::directory_iterator(folder))
        aside += e.path().filename().string().starts_with("memory.sqlite3.corrupt-") ? 1 : 0;
    return aside;
}

TEST(TranslationMemory, OneDamagedTablePageIsFoundOnOpening)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "memory.sqlite3";
    write_damaged_memory(file);
    std::string warning;
    auto m = TranslationMemory::open(file, &warning);
    EXPECT_TRUE(warning.starts_with("Translation memory was damaged (")) << warning;
    ASSERT_TRUE(m->working());
    // The new memory starts empty; rows from the undamaged pages are not carried over.
    EXPECT_EQ(m->entry_count(), 0U);
    EXPECT_EQ(files_moved_aside(tree.root()), 1);
}

TEST(TranslationMemory, ADamagedFileAnotherProgramHasOpenIsLeftWhereItIs)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "memory.sqlite3";
    write_damaged_memory(file);
    // The other program opened it before the damage showed; a raw connection stands in for it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &other), SQLITE_OK);
    // sqlite3_open alone does not touch the file. This first read makes the connection take the
    // shared lock it then keeps until closed, and it needs just the schema, which the damage did
    // not reach.
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string warning;
    auto m = TranslationMemory::open(file, &warning);
    EXPECT_FALSE(m->working());
    EXPECT_TRUE(warning.starts_with("Translation memory is damaged (")) << warning;
    EXPECT_NE(warning.find("another program has it open; off for this run"), std::string::npos);
    EXPECT_EQ(files_moved_aside(tree.root()), 0);
    sqlite3_close(other);
}

TEST(TranslationMemory, LookUpsTakeNoWriteLockAndUseIsNotedApart)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "memory.sqlite3";
    auto m = TranslationMemory::open(file, nullptr);
    m->store({{"Hello", "Xin chào"}}, "vi");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &other), SQLITE_OK);
    // Zero is older than any real time of use, so a later note shows as a value above it.
    ASSERT_EQ(sqlite3_exec(other, "UPDATE translations SET used = 0", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto used = [&] {
        // Stays -1 if no row is read, which keeps a failed query apart from a stored 0.
        long long v = -1;
        sqlite3_exec(
            other, "SELECT used FROM translations",
            [](void* out, int, char** values, char**) {
                *static_cast<long long*>(out) = std::stoll(values[0]);
                return 0;
            },
            &v, nullptr);
        return v;
    };
    // Another program writing at length: a look-up still answers.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // In WAL mode a reader is not held up by a writer. If the look-up also wrote the time of use,
    // it would have to wait for the other program's transaction.
    EXPECT_EQ(m->find({"Hello"}, "vi").at("Hello"), "Xin chào");
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(used(), 0);
    m->note_used({"Hello"}, "vi");
    EXPECT_GT(used(), 0);
    EXPECT_TRUE(m->working());
    sqlite3_close(other);
}

TEST(TranslationMemory, ReadOnlyChangesNothingAndCreatesNothing)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "memory.sqlite3";
    auto none = TranslationMemory::open_read_only(file, nullptr);
    // A missing file still gives an object that can be called, just one that is not working.
    EXPECT_FALSE(none->working());
    EXPECT_FALSE(fs::exists(file));
    {
        auto m = TranslationMemory::open(file, nullptr);
        m->store({{"Hello", "Xin chào"}}, "vi");
    }
    // Read after the writer has closed, when the log has been folded into the file, so the
    // comparison below covers the stored row.
    const std::string before = tree.read("memory.sqlite3");
    {
        auto m = TranslationMemory::open_read_only(file, nullptr);
        EXPECT_EQ(m->find({"Hello"}, "vi").at("Hello"), "Xin chào");
        m->note_used({"Hello"}, "vi");
        m->store({{"Bye", "Tạm biệt"}}, "vi");
        EXPECT_TRUE(m->working());
    }
    EXPECT_EQ(tree.read("memory.sqlite3"), before);
    // The block above has closed the connection, which also removes the -wal and -shm files that
    // reading in WAL mode brings up.
    EXPECT_EQ(tree.listing(), "memory.sqlite3\n");
}

} // namespace
