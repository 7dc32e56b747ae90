#pragma once

#include "translation_client/chat_protocol.h"
#include "translation_client/engine_connect.h"
#include "translation_client/engines.h"
#include "translation_client/service_client.h"

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace translation_client {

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

    [[nodiscard]] std::string host() const;
    [[nodiscard]] HttpRequest models_request() const;
    [[nodiscard]] HttpRequest chat_request(const std::string& body) const;
};

// A client that asks a language model for a file's cues in order, a batch at a time, each batch
// with the cues before it (and their translations) as context and the glossary entries it holds.
// Cue ids are positions in the file; an answer is taken only when it fits what was sent, else the
// batch is asked once more, then halved down to single cues (the shared core's narrowing).
class ChatClient final : public ServiceClient
{
public:
    ChatClient(std::shared_ptr<const ChatEngine> engine, std::string target_code,
               CoreSettings settings);

protected:
    [[nodiscard]] std::size_t engine_char_limit() const override;
    [[nodiscard]] std::size_t chars_of(const Texts& chunk) const override;
    [[nodiscard]] std::vector<Texts> pack(const Texts& texts,
                                          std::size_t char_limit) const override;
    Results send_chunk(const Texts& chunk) override;
    void send_probe() override;
    void begin_file(const Texts& file_texts) override;

private:
    [[nodiscard]] ChatBatch batch_for(const Texts& chunk) const;
    void send(const HttpRequest& request, const Texts& texts,
              const std::function<void(const std::string&)>& use);

    std::shared_ptr<const ChatEngine> engine_;
    std::string language_;
    Texts file_texts_;
    std::unordered_map<std::string, long long> first_position_; // text -> its first cue, from 1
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
