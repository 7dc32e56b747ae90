#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// What a model does wrong with a batch, on demand.
enum class ChatFault
{
    Merge,             // the first two cues come back as one
    Drop,              // the last cue is missing
    Reorder,           // the first two cues are swapped
    Renumber,          // the ids are 1, 2, 3... whatever was sent
    Prose,             // words before and after the JSON
    Fences,            // the JSON in a ```json code fence
    Think,             // a <think> block, braces and all, before the JSON
    EmptyText,         // the trigger cue's text comes back empty
    Refusal,           // the whole batch refused (OpenAI: message.refusal; Ollama: words, no JSON)
    TooMany,           // 429 with retry-after and x-ratelimit-reset-requests
    Echo,              // every cue back as it was sent
    ThinkOpenedBefore, // a draft with wrong ids, then "</think>" with no opening tag, the answer
    BraceInWords,      // "a lone { in words" before the JSON
    QuoteInput,        // the request's JSON quoted first, then the answer
    Pad,               // 80 KB of padding after every cue's text
    Hang,              // the request taken, nothing ever sent back (the lists still answer)
    LongContext,    // 400 context_length_exceeded, with retry-after and x-ratelimit-reset headers
    BadResetHeader, // 429 with "x-ratelimit-reset-requests: .s" and no retry-after
};

// One chat request as the fake saw it.
struct ChatRecord
{
    std::string path;
    std::string authorization;
    std::string model;
    std::vector<long long> ids;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::optional<std::string>>> context; // source, translation
    std::vector<std::string> glossary;                                       // sources
    std::string target_language;
    std::string source_language;      // as the user message names it
    bool system_names_source = false; // the instructions say "from" it
    bool streamed = false;
};

// A loopback stand-in for a language model's server, speaking both OpenAI's chat completions
// (under /v1) and Ollama's own API, with the cue protocol: it "translates" each cue as the web
// fake does ("[vi] Hello"), the target taken from the language's name.
class FakeChatService
{
public:
    // `key`: the Bearer key OpenAI's API asks for (empty: none); `model`: the one model it has.
    explicit FakeChatService(std::string key = {}, std::string model = "test-model");
    ~FakeChatService();
    FakeChatService(const FakeChatService&) = delete;
    FakeChatService& operator=(const FakeChatService&) = delete;

    // "http://127.0.0.1:{port}": Ollama's base; OpenAI's is this and "/v1".
    [[nodiscard]] std::string base_url() const;

    // `fault` for every batch holding `text` (every batch when empty), `times` times (every
    // time when negative).
    void set_fault(ChatFault fault, std::string text = {}, int times = -1);
    // Batches of more cues than this are cut off at the model's length; 0: none.
    void set_cut_off_above(std::size_t cues);
    // Batches of more cues than this meet `fault` (LongContext, say); 0: none.
    void set_fault_above(std::size_t cues, ChatFault fault);
    // The model "generates" each cue this long, streaming it as it goes (a request asking for a
    // stream gets server-sent events or JSON lines; one that does not, the whole answer at the
    // end).
    void set_delay_per_cue(std::chrono::milliseconds delay);
    // The tokens answered in `usage` (OpenAI) or the eval counts (Ollama), added up: a token is
    // four bytes of the request's messages, or of the answer's content.
    [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> tokens_counted() const;
    // The models /v1/models and /api/tags list (default: the one model, and "other-model").
    void set_models(std::vector<std::string> models);
    void clear_faults();

    [[nodiscard]] std::vector<ChatRecord> requests() const; // chat requests only
    [[nodiscard]] std::size_t all_requests() const;         // the model lists too
    void clear_requests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace test_support
