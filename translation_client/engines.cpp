#include "translation_client/engines.h"

#include <algorithm>

namespace translation_client {

std::string_view engine_name(EngineId id)
{
    switch (id) {
    case EngineId::GoogleWeb:
        return "google-web";
    case EngineId::GoogleCloud:
        return "google-cloud";
    case EngineId::DeepL:
        return "deepl";
    case EngineId::LibreTranslate:
        return "libretranslate";
    case EngineId::OpenAI:
        return "openai";
    case EngineId::Ollama:
        return "ollama";
    }
    return "google-web";
}

std::optional<EngineId> engine_by_name(std::string_view name)
{
    for (const EngineId id : ALL_ENGINES) {
        if (engine_name(id) == name)
            return id;
    }
    return std::nullopt;
}

std::string_view engine_label(EngineId id)
{
    switch (id) {
    case EngineId::GoogleWeb:
        return "Google (web)";
    case EngineId::GoogleCloud:
        return "Google Cloud Translation";
    case EngineId::DeepL:
        return "DeepL";
    case EngineId::LibreTranslate:
        return "LibreTranslate";
    case EngineId::OpenAI:
        return "OpenAI-compatible server";
    case EngineId::Ollama:
        return "Ollama";
    }
    return "Google (web)";
}

std::string default_chat_url(EngineId id)
{
    return id == EngineId::Ollama ? "http://127.0.0.1:11434" : "https://api.openai.com/v1";
}

std::size_t default_parallel(EngineId id)
{
    return id == EngineId::GoogleCloud || id == EngineId::DeepL ? 4 : 1;
}

bool takes_parallel(EngineId id)
{
    return id != EngineId::GoogleWeb;
}

bool is_chat_engine(EngineId id)
{
    return id == EngineId::OpenAI || id == EngineId::Ollama;
}

bool engine_needs_key(EngineId id)
{
    return id == EngineId::GoogleCloud || id == EngineId::DeepL;
}

std::string_view key_variable(EngineId id)
{
    switch (id) {
    case EngineId::GoogleWeb:
        return "";
    case EngineId::GoogleCloud:
        return "VELMORO_GOOGLE_CLOUD_KEY";
    case EngineId::DeepL:
        return "VELMORO_DEEPL_KEY";
    case EngineId::LibreTranslate:
        return "VELMORO_LIBRETRANSLATE_KEY";
    case EngineId::OpenAI:
        return "VELMORO_OPENAI_KEY";
    case EngineId::Ollama:
        return "";
    }
    return "";
}

std::string_view key_page(EngineId id)
{
    switch (id) {
    case EngineId::GoogleCloud:
        return "https://console.cloud.google.com/apis/credentials";
    case EngineId::DeepL:
        return "https://www.deepl.com/your-account/keys";
    case EngineId::LibreTranslate:
        return "https://portal.libretranslate.com";
    case EngineId::OpenAI:
        return "https://platform.openai.com/api-keys";
    case EngineId::GoogleWeb:
    case EngineId::Ollama:
        break;
    }
    return "";
}

std::string key_tail(std::string_view key)
{
    // A short key's last characters would be most of it.
    std::size_t chars = 0;
    for (const char c : key)
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    if (chars < 12)
        return "\u2026";
    // By code points, so that a key of any characters is never cut inside one.
    std::size_t start = key.size();
    for (int n = 0; n < 4 && start > 0; ++n) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(key[start]) & 0xC0) == 0x80)
            --start;
    }
    const std::string_view tail = key.substr(start);
    // A control character is never shown, nor what stands around it.
    if (std::any_of(tail.begin(), tail.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return "\u2026";
    return "\u2026" + std::string(tail);
}

bool key_holds_control(std::string_view key)
{
    return std::any_of(key.begin(), key.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::chrono::seconds default_request_timeout(EngineId id)
{
    // A model on a CPU may need minutes for a batch; its answer streams, so this is how long
    // nothing at all may come.
    return is_chat_engine(id) ? std::chrono::seconds(300) : std::chrono::seconds(30);
}

std::string memory_target(EngineId id, std::string_view target, std::string_view model)
{
    if (id == EngineId::GoogleWeb)
        return std::string(target);
    std::string out(engine_name(id));
    if (!model.empty())
        out.append("/").append(model);
    return out + ":" + std::string(target);
}

} // namespace translation_client
