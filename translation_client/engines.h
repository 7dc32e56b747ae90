#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace translation_client {

// The services a run can translate with. google-web needs nothing; the others take a key (for
// LibreTranslate an optional one, and the server's address).
enum class EngineId
{
    GoogleWeb,
    GoogleCloud,
    DeepL,
    LibreTranslate,
};

inline constexpr EngineId ALL_ENGINES[] = {EngineId::GoogleWeb, EngineId::GoogleCloud,
                                           EngineId::DeepL, EngineId::LibreTranslate};

// "google-web", "google-cloud", "deepl", "libretranslate": the names --engine and config.json use.
[[nodiscard]] std::string_view engine_name(EngineId id);
[[nodiscard]] std::optional<EngineId> engine_by_name(std::string_view name);
// For people: "Google Cloud Translation", "DeepL", ...
[[nodiscard]] std::string_view engine_label(EngineId id);

// Whether the engine cannot run without a key (LibreTranslate's is optional).
[[nodiscard]] bool engine_needs_key(EngineId id);
// The environment variable a key is read from before the credential store; empty for google-web.
[[nodiscard]] std::string_view key_variable(EngineId id);

// A key as it may be shown: its last 4 characters, after an ellipsis ("…x7fQ").
[[nodiscard]] std::string key_tail(std::string_view key);

// The translation memory's key for a target: the target itself for google-web (whose rows a
// memory of before holds), "engine:target" for the others, so that no engine is served another's.
[[nodiscard]] std::string memory_target(EngineId id, std::string_view target);

// What a run translates with. The key is a secret: it is never logged, stored in a file or put
// in a URL or a message.
struct EngineChoice
{
    EngineId id = EngineId::GoogleWeb;
    std::string key; // empty: none
    std::string url; // LibreTranslate's server; others: empty for the service's own host
};

} // namespace translation_client
