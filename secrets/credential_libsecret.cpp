#include "secrets/credential_store.h"

#include <cstring>
#include <libsecret/secret.h>

namespace secrets {
namespace {

const SecretSchema* schema()
{
    static const SecretSchema s = [] {
        SecretSchema out;
        std::memset(&out, 0, sizeof out);
        out.name = "org.velmoro.BatchSRTTranslator.Key";
        out.flags = SECRET_SCHEMA_NONE;
        out.attributes[0] = {"engine", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return out;
    }();
    return &s;
}

// Takes the error: the store's own reason, never a secret.
[[noreturn]] void unavailable(GError* error)
{
    std::string why = error != nullptr && error->message != nullptr ? error->message : "no answer";
    g_clear_error(&error);
    throw StoreUnavailable("the Secret Service is not reachable (" + why + ")");
}

} // namespace

std::string_view store_name()
{
    return "the Secret Service";
}

std::optional<std::string> read_key(std::string_view engine)
{
    const std::string name(engine);
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(schema(), nullptr, &error, "engine", name.c_str(), nullptr);
    if (error != nullptr)
        unavailable(error);
    if (found == nullptr)
        return std::nullopt;
    std::string key = found;
    secret_password_free(found);
    return key;
}

void store_key(std::string_view engine, const std::string& key)
{
    const std::string name(engine);
    const std::string label = "Velmoro Batch SRT Translator: " + name + " key";
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), key.c_str(),
                                   nullptr, &error, "engine", name.c_str(), nullptr);
    if (error != nullptr || stored == FALSE)
        unavailable(error);
}

bool forget_key(std::string_view engine)
{
    const std::string name(engine);
    GError* error = nullptr;
    const gboolean removed =
        secret_password_clear_sync(schema(), nullptr, &error, "engine", name.c_str(), nullptr);
    if (error != nullptr)
        unavailable(error);
    return removed != FALSE;
}

} // namespace secrets
