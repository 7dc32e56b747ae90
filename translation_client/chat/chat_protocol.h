#pragma once

#include "translation_client/client.h"
#include "translation_client/http/http.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The cue protocol a language model is asked in: one system message, one user message holding
// the cues as JSON, and an answer of {"cues": [{"id", "text"}]} checked against what was sent.
namespace translation_client {

// Which API the server speaks.
enum class ChatApi
{
    OpenAI, // POST {url}/chat/completions, GET {url}/models
    Ollama, // POST {url}/api/chat, GET {url}/api/tags
};

struct ChatCue
{
    long long id = 0; // the cue's position in its file, from 1
    std::string text;
};

struct ContextCue
{
    std::string source;
    std::optional<std::string> translation; // when already made
};

struct GlossaryEntry
{
    std::string source;
    std::string target; // equal to source: a name kept as it is
};

// One batch as the model sees it.
struct ChatBatch
{
    std::string target_language; // "Vietnamese"
    std::string source_language; // "English"; empty: the model reads it as it comes
    std::vector<ContextCue> context;
    std::vector<GlossaryEntry> glossary;
    std::vector<ChatCue> cues;
    // The source is known to be in the target language: a text back as it was is an answer.
    bool same_language = false;
};

// The instructions of the system message.
[[nodiscard]] std::string chat_instructions(const std::string& target_language,
                                            const std::string& source_language = {});

// The user message's content: {"target_language", "context", "glossary", "cues"}.
[[nodiscard]] std::string chat_user_content(const ChatBatch& batch);

// The request body for `model`, asking for structured output and temperature 0, streamed (so
// that a slow model is told from a lost one by whether anything comes); Ollama's with a context
// window (`num_ctx`) that holds the request and its answer.
[[nodiscard]] std::string chat_request_body(ChatApi api, const std::string& model,
                                            const ChatBatch& batch);

// What came back: the model's content, or a refusal, whether it was cut off at the length, and
// the tokens the model read and wrote as the server counted them.
struct ChatReply
{
    std::string content;
    std::string refusal; // OpenAI's message.refusal
    bool cut_off = false;
    bool any_message = false;
    std::uint64_t tokens_in = 0;
    std::uint64_t tokens_out = 0;
};

// Reads a 200 answer's envelope, whole or streamed (server-sent events, or Ollama's JSON lines);
// throws Error for another shape, or for an error the server reported inside it.
[[nodiscard]] ChatReply parse_chat_reply(ChatApi api, const std::string& body);

// The translations of `batch`'s cues from the model's content: everything up to the last
// </think>, code fences and words around the JSON are ignored, and so is the request quoted
// back. Throws MisalignedAnswer unless the ids are exactly the batch's, in order, every cue whose
// source is not blank has a text that is not blank and none far longer than its source
// (answer_too_long), and the answer is not the sources echoed.
[[nodiscard]] std::vector<std::string> chat_translations(const std::string& content,
                                                         const ChatBatch& batch);

// A 400 (or 413) that says the request is longer than the model's context: a smaller batch
// fits.
[[nodiscard]] bool is_context_overflow(const HttpResponse& response);

// The models a server offers, from /models or /api/tags; throws Error for another shape.
[[nodiscard]] std::vector<std::string> parse_chat_models(ChatApi api, const std::string& body);

// The English name of a catalogue code ("vi" -> "Vietnamese"), for the model.
[[nodiscard]] std::string language_name(const std::string& code);

} // namespace translation_client
