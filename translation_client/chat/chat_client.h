#pragma once

#include "translation_client/chat/chat_protocol.h"
#include "translation_client/connection.h"
#include "translation_client/engines.h"
#include "translation_client/service_client.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace translation_client {

// The tokens a run's model read and wrote, as its server counted them, and its requests.
struct ChatUsage
{
    std::atomic<std::uint64_t> tokens_in{0};
    std::atomic<std::uint64_t> tokens_out{0};
    std::atomic<std::uint64_t> requests{0};
};

// A language model's server, as every client of one run asks it.
struct ChatEngine
{
    EngineId id = EngineId::OpenAI;
    ChatApi api = ChatApi::OpenAI;
    std::string url; // the base the server documents: ".../v1" for OpenAI's API
    std::string model;
    std::string key; // a secret; empty: none
    ChatOptions options;
    // The cues a batch carries now: halved for the rest of the run by an answer cut off at the
    // model's length.
    std::shared_ptr<std::atomic<std::size_t>> batch_cues;
    std::shared_ptr<std::atomic<bool>> cut_off_said;
    std::shared_ptr<std::atomic<bool>> context_said;
    std::shared_ptr<ChatUsage> usage;
    std::chrono::seconds request_timeout{300}; // nothing at all coming back for this long

    [[nodiscard]] std::string host() const;
    [[nodiscard]] HttpRequest models_request() const;
    [[nodiscard]] HttpRequest chat_request(const std::string& body) const;
};

// A client that asks a language model for a file's cues in order, a batch at a time, each batch
// with the cues before it (and their translations, whoever made them) as context and the glossary
// entries it holds. Cue ids are positions in the whole file; an answer is taken only when it fits
// what was sent, else the batch is halved down to single cues (the shared core's narrowing). A
// batch that times out, or two misaligned answers in a row, halve the batches of the rest of the
// file; an answer cut off at the model's length or a request longer than its context, those of
// the rest of the run.
class ChatClient final : public ServiceClient
{
public:
    // `source_code` empty or "auto": the model reads the source as it comes.
    ChatClient(std::shared_ptr<const ChatEngine> engine, std::string target_code,
               CoreSettings settings, const std::string& source_code = {});

protected:
    [[nodiscard]] std::size_t engine_char_limit() const override;
    [[nodiscard]] std::size_t chars_of(const Texts& chunk) const override;
    [[nodiscard]] std::vector<Texts> pack(const Texts& texts,
                                          std::size_t char_limit) const override;
    Results send_chunk(const Texts& chunk) override;
    void send_probe() override;
    void file_begun(const Texts& file_texts, const Answers& made) override;

private:
    [[nodiscard]] ChatBatch batch_for(const Texts& chunk) const;
    void send(const HttpRequest& request, const Texts& texts,
              const std::function<void(const std::string&)>& use);
    // The batches of the rest of the file carry at most half as many cues as now; said once a
    // file.
    void halve_for_file(const std::string& why);
    // The batches of the rest of the run carry at most half of `cues`; said once a run.
    void halve_for_run(std::size_t cues, std::atomic<bool>& said, const std::string& why);

    std::shared_ptr<const ChatEngine> engine_;
    std::string language_;
    std::string source_language_; // empty: not given
    Texts file_texts_;
    std::unordered_map<std::string, long long> first_position_; // text -> its first cue, from 1
    // Translations made for the file so far, the model's and those it was given: context. Under
    // `made_mutex_`, as batches in flight together add to it.
    mutable std::mutex made_mutex_;
    std::unordered_map<std::string, std::string> made_;
    std::atomic<std::size_t> file_batch_cues_{0}; // 0: the run's size
    std::atomic<int> misaligned_in_a_row_{0};
    std::atomic<bool> file_halving_said_{false};
};

// Checks the server, the key and the model (the server's model list) and makes the run's
// clients; throws EngineRefused for a refused key or a model the server does not have.
[[nodiscard]] EngineConnection connect_chat_engine(const EngineChoice& choice,
                                                   const std::shared_ptr<RunControl>& control);

// The run's clients for the choice, unchecked: nothing is asked of the server.
[[nodiscard]] EngineConnection chat_connection(const EngineChoice& choice);

// The names of the models the server offers (its model list), read with the choice's key;
// throws as connect_chat_engine does.
[[nodiscard]] std::vector<std::string> list_chat_models(const EngineChoice& choice,
                                                        const std::shared_ptr<RunControl>& control);

} // namespace translation_client
