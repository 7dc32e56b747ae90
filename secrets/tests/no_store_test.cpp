#include "secrets/credential_store.h"
#include "secrets/keys.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using translation_client::EngineId;

secrets::Environment environment(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](const char* name) -> const char* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

// A machine with no store (no session bus): said so, with the variable to use instead.
TEST(NoCredentialStore, TheMessageNamesTheVariable)
{
    EXPECT_THROW((void)secrets::read_key("deepl"), secrets::StoreUnavailable);
    const auto none = secrets::find_key(EngineId::DeepL, environment({}));
    EXPECT_EQ(none.key, "");
    // The advice, without the store's internals, which stay for --verbose.
    EXPECT_EQ(none.problem, "no key for DeepL: give one with --store-key deepl (kept in the "
                            "system's key store) or the variable VELMORO_DEEPL_KEY; get a key at "
                            "https://www.deepl.com/your-account/keys");
    EXPECT_NE(none.store_error, "");
    EXPECT_EQ(
        secrets::find_key(EngineId::DeepL, environment({{"VELMORO_DEEPL_KEY", "env-key"}})).key,
        "env-key");
    // As a .env file saved on Windows leaves it: trimmed as a stored key is.
    EXPECT_EQ(
        secrets::find_key(EngineId::DeepL, environment({{"VELMORO_DEEPL_KEY", " env-key:fx\r\n"}}))
            .key,
        "env-key:fx");
}

} // namespace
