#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace translation_client {

// The services a run can translate with. google-web needs nothing; the others take a key (for
// LibreTranslate an optional one, and the server's address). The language models (an
// OpenAI-compatible server, Ollama) take a server and a model, and a key where the server asks.
enum class EngineId
{
    GoogleWeb,
    GoogleCloud,
    DeepL,
    LibreTranslate,
    OpenAI,
    Ollama,
};

inline constexpr EngineId ALL_ENGINES[] = {EngineId::GoogleWeb, EngineId::GoogleCloud,
                                           EngineId::DeepL,     EngineId::LibreTranslate,
                                           EngineId::OpenAI,    EngineId::Ollama};

// Whether the engine is a language model that translates a file's cues in context.
[[nodiscard]] bool is_chat_engine(EngineId id);

// "google-web", "deepl", "ollama", ...: the names --engine and config.json use.
[[nodiscard]] std::string_view engine_name(EngineId id);
[[nodiscard]] std::optional<EngineId> engine_by_name(std::string_view name);
// For people: "Google Cloud Translation", "DeepL", ...
[[nodiscard]] std::string_view engine_label(EngineId id);

// A language model's default server: OpenAI's API, a local Ollama.
[[nodiscard]] std::string default_chat_url(EngineId id);

// Whether the engine cannot run without a key (LibreTranslate's is optional).
[[nodiscard]] bool engine_needs_key(EngineId id);
// The environment variable a key is read from before the credential store; empty for google-web.
[[nodiscard]] std::string_view key_variable(EngineId id);

// Where a user gets a key for the engine; empty for engines that take none.
[[nodiscard]] std::string_view key_page(EngineId id);

// A key as it may be shown: its last 4 characters, after an ellipsis ("…x7fQ"); a key of fewer
// than 12 characters shows none ("…").
[[nodiscard]] std::string key_tail(std::string_view key);

// Whether a key holds a control character (CR, LF, NUL, ...): such a key is never sent.
[[nodiscard]] bool key_holds_control(std::string_view key);

// How long a request may go with nothing coming back before it is given up: 300 s for the
// language models (whose answers stream), 30 s for the others (whole).
[[nodiscard]] std::chrono::seconds default_request_timeout(EngineId id);

// The translation memory's key for a target: the target itself for google-web (whose rows a
// memory of before holds), "engine:target" for the others and "engine/model:target" for a
// language model, so that no engine or model is served another's.
[[nodiscard]] std::string memory_target(EngineId id, std::string_view target,
                                        std::string_view model = {});

// How a language model is asked: cues and characters of source a batch carries at most, and
// the glossary (source, target) a batch gets the entries of whose source it holds.
struct ChatOptions
{
    std::size_t batch_cues = 40;
    std::size_t batch_chars = 4000;
    std::vector<std::pair<std::string, std::string>> glossary;
};

// What a run translates with. The key is a secret: it is never logged, stored in a file or put
// in a URL or a message.
struct EngineChoice
{
    EngineId id = EngineId::GoogleWeb;
    std::string key;     // empty: none
    std::string url;     // LibreTranslate's and the models' server; others: empty for the service's
    std::string model{}; // the language model's name
    ChatOptions chat{};
    std::size_t parallel = 0; // requests in flight at once; 0: the engine's own number
    std::chrono::seconds request_timeout{0}; // 0: default_request_timeout
};

// The requests a keyed engine sends at once unless told otherwise: 4 for Google Cloud and
// DeepL, 1 for LibreTranslate (often one process on the user's machine) and the language
// models (a file's batches go in order, each with the translations before it). The free web
// service always sends one at a time; every other engine takes another number.
[[nodiscard]] std::size_t default_parallel(EngineId id);
// Whether `--parallel` can change the engine's number.
[[nodiscard]] bool takes_parallel(EngineId id);
inline constexpr std::size_t MAX_PARALLEL = 16;

} // namespace translation_client
