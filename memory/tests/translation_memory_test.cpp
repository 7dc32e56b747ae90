#include "memory/memory_client.h"
#include "memory/translation_memory.h"
#include "tests/support/temp_tree.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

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
        m->store({{"Hello", "Xin chào"}, {"Hello ", "Chào "}, {"2024", "2024"}}, "vi");
        m->store({{"Hello", "你好"}}, "zh-CN");
    }
    auto m = TranslationMemory::open(file, nullptr);
    const auto found = m->find({"Hello", "Hello ", "hello", "2024", "Hello"}, "vi");
    EXPECT_EQ(found, (std::unordered_map<std::string, std::string>{
                         {"Hello", "Xin chào"}, {"Hello ", "Chào "}, {"2024", "2024"}}));
    EXPECT_EQ(m->find({"Hello"}, "zh-CN").at("Hello"), "你好");
    EXPECT_EQ(m->hits, 4U);
    EXPECT_EQ(m->entry_count(), 4U);
}

TEST(TranslationMemory, ADamagedFileIsMovedAsideAndANewOneStarted)
{
    test_support::TempTree tree;
    const fs::path file = tree.root() / "memory.sqlite3";
    std::string junk(8192, '\0');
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
    EXPECT_LE(m->entry_count(), 90U);
    EXPECT_GT(m->entry_count(), 0U);
}

// A client that answers "T(text)" and counts what it was asked.
struct CountingClient final : translation_client::Client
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
    EXPECT_EQ(counting->asked, (std::vector<std::string>{"new", "new"}));
    EXPECT_THROW((void)client.translate("refused"), translation_client::Error);
    EXPECT_EQ(m->find({"new", "refused", ""}, "vi"),
              (std::unordered_map<std::string, std::string>{{"new", "T(new)"}}));

    auto refresh_inner = std::make_unique<CountingClient>();
    CountingClient* refreshing = refresh_inner.get();
    memory::MemoryClient refresh(std::move(refresh_inner), m, "vi", memory::MemoryMode::WriteOnly);
    EXPECT_EQ(refresh.translate("known"), "T(known)");
    EXPECT_EQ(refreshing->asked, (std::vector<std::string>{"known"}));
    EXPECT_EQ(m->find({"known"}, "vi").at("known"), "T(known)");
}

} // namespace
