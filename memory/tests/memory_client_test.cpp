// The memory wraps every engine's client: whatever the contract asks of a client must reach the
// client inside, or a run with the memory on behaves unlike one without it.
#include "memory/memory_client.h"
#include "memory/translation_memory.h"
#include "tests/support/temp_tree.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using translation_client::Client;

// Notes every call of the contract; answers "<text>".
class RecordingClient final : public Client
{
public:
    // The log belongs to the fixture, not to this client, so it can still be read after the client
    // is gone; it must outlive the client.
    explicit RecordingClient(std::vector<std::string>& calls) : calls_(calls) {}

    std::vector<std::string> translate_batch(const std::vector<std::string>& texts) override
    {
        calls_.push_back("translate_batch");
        std::vector<std::string> out;
        for (const auto& t : texts)
            out.push_back("<" + t + ">");
        // With two texts asked, only the first answer is left: {"One", "Two"} gives {"<One>"}, a
        // batch whose length no longer matches the question.
        if (short_answer && !out.empty())
            out.pop_back();
        return out;
    }
    std::string translate(const std::string& text) override
    {
        calls_.push_back("translate");
        return "<" + text + ">";
    }
    void begin_file(const std::vector<std::string>& file_texts,
                    const translation_client::Answers& made) override
    {
        calls_.push_back("begin_file");
        file = file_texts;
        given = made;
    }
    void prepare(const std::vector<std::string>& texts) override
    {
        calls_.push_back("prepare");
        // One answer, for the first text, is handed on through the sink, the way a client delivers
        // work early. Once a sink is set, `texts` must not be empty, since front() is taken from
        // it.
        if (sink_)
            sink_({{texts.front(), "<" + texts.front() + ">"}});
    }
    void set_answer_sink(AnswerSink sink) override
    {
        calls_.push_back("set_answer_sink");
        sink_ = std::move(sink);
    }
    void probe() override { calls_.push_back("probe"); }
    std::vector<std::string> take_notices() override
    {
        calls_.push_back("take_notices");
        return {"      a notice"};
    }
    std::size_t requests_for(const std::vector<std::string>& texts) const override
    {
        calls_.push_back("requests_for");
        // Ten per text makes the result show how many texts were passed in: 20 means two, 10 means
        // one.
        return texts.size() * 10;
    }

    bool short_answer = false;
    std::vector<std::string> file;
    translation_client::Answers given;

private:
    std::vector<std::string>& calls_;
    AnswerSink sink_;
};

class MemoryClientContract : public ::testing::Test
{
protected:
    std::unique_ptr<memory::MemoryClient> wrap(bool short_answer = false)
    {
        auto inner = std::make_unique<RecordingClient>(calls);
        inner->short_answer = short_answer;
        // Taken before the move below gives the client away. It points into the returned
        // MemoryClient, so it may be used only while that one lives.
        inner_ = inner.get();
        return std::make_unique<memory::MemoryClient>(std::move(inner), memory, "vi",
                                                      memory::MemoryMode::ReadWrite);
    }

    // Declared before `memory`, which opens its file inside this folder; members are destroyed in
    // reverse order, so the fixture lets go of the memory before the folder goes.
    test_support::TempTree tree;
    std::shared_ptr<memory::TranslationMemory> memory =
        memory::TranslationMemory::open(tree.root() / "memory.sqlite3", nullptr);
    std::vector<std::string> calls;
    RecordingClient* inner_ = nullptr;
};

TEST_F(MemoryClientContract, EveryMethodOfTheContractReachesTheInnerClient)
{
    struct Case
    {
        const char* method;
        std::function<void(Client&)> call;
    };
    // The cases share the fixture's one memory, so a text answered in an earlier case could be
    // served from there and never reach the inner client. The translating cases therefore use
    // texts of their own.
    const Case cases[] = {
        {"translate_batch",
         [](Client& c) {
             (void)c.translate_batch({"One", "Two"});
         }},
        {"translate", [](Client& c) { (void)c.translate("Three"); }},
        {"begin_file", [](Client& c) { c.begin_file({"Four"}, {}); }},
        {"prepare", [](Client& c) { c.prepare({"Four"}); }},
        {"set_answer_sink", [](Client& c) { c.set_answer_sink([](const auto&) {}); }},
        {"probe", [](Client& c) { c.probe(); }},
        {"take_notices", [](Client& c) { (void)c.take_notices(); }},
        {"requests_for", [](Client& c) { (void)c.requests_for({"Five"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const auto client = wrap();
        // Drops what wrapping itself may have logged, so that a name found below comes from the
        // call being tried.
        calls.clear();
        c.call(*client);
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.method), calls.end());
    }
}

TEST_F(MemoryClientContract, WhatTheInnerClientSaysAndHandsOnReachesTheCaller)
{
    const auto client = wrap();
    std::vector<std::pair<std::string, std::string>> handed;
    client->set_answer_sink(
        [&](const auto& answers) { handed.insert(handed.end(), answers.begin(), answers.end()); });
    client->prepare({"Hello"});
    EXPECT_EQ(handed, (std::vector<std::pair<std::string, std::string>>{{"Hello", "<Hello>"}}));
    EXPECT_EQ(memory->find({"Hello"}, "vi").at("Hello"), "<Hello>"); // and kept on the way
    EXPECT_EQ(client->take_notices(), std::vector<std::string>{"      a notice"});
    EXPECT_EQ(client->requests_for({"New", "Other"}), 20U);
    // "Hello" was stored when prepare handed it on, so of the two texts just "Other" is passed to
    // the inner client: 1 × 10.
    EXPECT_EQ(client->requests_for({"Hello", "Other"}), 10U); // what it knows costs nothing
}

TEST_F(MemoryClientContract, TheInnerClientSeesTheWholeFileWithWhatTheMemoryKnowsAsMade)
{
    memory->store({{"Two", "Hai"}}, "vi");
    const auto client = wrap();
    client->begin_file({"One", "Two", "Three"}, {{"Zero", "Không"}});
    client->prepare({"One", "Two", "Three"});
    EXPECT_EQ(inner_->file, (std::vector<std::string>{"One", "Two", "Three"}));
    // The caller's own pair is kept and "Two" is added from the memory. "One" and "Three" are
    // unknown there, so they are left out, though the file passed on still lists all three texts.
    EXPECT_EQ(inner_->given, (translation_client::Answers{{"Zero", "Không"}, {"Two", "Hai"}}));
}

TEST_F(MemoryClientContract, AnAnswerOfTheWrongLengthIsAnErrorAndNeverKept)
{
    const auto client = wrap(true);
    // Two texts and one answer cannot be paired up reliably, so the whole batch is refused before
    // anything is stored, even "<One>".
    EXPECT_THROW((void)client->translate_batch({"One", "Two"}), translation_client::Error);
    EXPECT_TRUE(memory->find({"One", "Two"}, "vi").empty());
}

} // namespace

namespace {

TEST_F(MemoryClientContract, TwoModelsAreNeverServedEachOthersAnswers)
{
    const translation_client::ClientFactory inner = [this](const std::string&, const std::string&) {
        return std::make_unique<RecordingClient>(calls);
    };
    // Each call builds a fresh client over the same memory, so a repeated answer can come only
    // from what was stored, not from what an earlier client held in itself.
    const auto model = [&](const char* name) {
        return memory::with_memory(inner, memory, memory::MemoryMode::ReadWrite,
                                   translation_client::EngineId::OpenAI, name)("auto", "vi");
    };
    // The match is on the whole name, so "translate_batch" entries are not counted. The clients
    // write to one log, which makes this a total across both models.
    const auto asked = [&] { return std::count(calls.begin(), calls.end(), "translate"); };
    EXPECT_EQ(model("model-a")->translate("Hello"), "<Hello>");
    (void)model("model-a")->translate("Hello");
    EXPECT_EQ(asked(), 1); // remembered for model-a
    (void)model("model-b")->translate("Hello");
    EXPECT_EQ(asked(), 2); // model-b asks its own
}

} // namespace
