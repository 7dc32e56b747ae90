#include "secrets/keys.h"

#include "secrets/credential_store.h"
#include "text/unicode.h"

namespace secrets {

KeyLookup find_key(translation_client::EngineId engine, const Environment& environment)
{
    using translation_client::EngineId;
    KeyLookup out;
    const std::string variable(translation_client::key_variable(engine));
    // google-web and Ollama take no key.
    if (engine == EngineId::GoogleWeb || variable.empty())
        return out;
    const std::string name(translation_client::engine_name(engine));
    const std::string label(translation_client::engine_label(engine));
    // Trimmed as a stored key is: a .env file saved on Windows leaves a CR LF behind.
    if (const char* value = environment(variable.c_str()); value != nullptr) {
        if (const std::string_view key = text::trim_whitespace(value); !key.empty()) {
            out.key = std::string(key);
            return out;
        }
    }
    try {
        if (auto stored = read_key(name)) {
            out.key = std::move(*stored);
            return out;
        }
        if (translation_client::engine_needs_key(engine))
            out.problem = "no key for " + label + ": set " + variable +
                          ", or store one with --store-key " + name;
    } catch (const StoreUnavailable& e) {
        if (translation_client::engine_needs_key(engine))
            out.problem =
                "no key for " + label + ": " + e.what() + "; set " + variable + " instead";
    }
    return out;
}

} // namespace secrets
