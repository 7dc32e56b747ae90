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

// The real store: stored, read back, replaced, forgotten; each engine's key is its own.
TEST(CredentialStore, KeysAreStoredReadReplacedAndForgottenPerEngine)
{
    (void)secrets::forget_key("deepl");
    (void)secrets::forget_key("google-cloud");
    EXPECT_EQ(secrets::read_key("deepl"), std::nullopt);
    secrets::store_key("deepl", "first-key:fx");
    secrets::store_key("google-cloud", "AIza-cloud-\u00E9\u4E2D");
    EXPECT_EQ(secrets::read_key("deepl"), "first-key:fx");
    secrets::store_key("deepl", "second-key:fx");
    EXPECT_EQ(secrets::read_key("deepl"), "second-key:fx");
    EXPECT_EQ(secrets::read_key("google-cloud"), "AIza-cloud-\u00E9\u4E2D");
    EXPECT_TRUE(secrets::forget_key("deepl"));
    EXPECT_FALSE(secrets::forget_key("deepl"));
    EXPECT_EQ(secrets::read_key("deepl"), std::nullopt);
    EXPECT_EQ(secrets::read_key("google-cloud"), "AIza-cloud-\u00E9\u4E2D");
    EXPECT_TRUE(secrets::forget_key("google-cloud"));
}

// The environment comes first; the store stands in; without either, the message says what to
// do and names no key.
TEST(CredentialStore, TheEnvironmentComesBeforeTheStore)
{
    secrets::store_key("deepl", "stored-key");
    EXPECT_EQ(secrets::find_key(EngineId::DeepL, environment({})).key, "stored-key");
    EXPECT_EQ(
        secrets::find_key(EngineId::DeepL, environment({{"VELMORO_DEEPL_KEY", "env-key"}})).key,
        "env-key");
    EXPECT_TRUE(secrets::forget_key("deepl"));
    const auto none = secrets::find_key(EngineId::DeepL, environment({}));
    EXPECT_EQ(none.key, "");
    EXPECT_EQ(none.problem, "no key for DeepL: set VELMORO_DEEPL_KEY, or store one with "
                            "--store-key deepl");
    // LibreTranslate runs without one; google-web never asks.
    EXPECT_EQ(secrets::find_key(EngineId::LibreTranslate, environment({})).problem, "");
    EXPECT_EQ(secrets::find_key(EngineId::GoogleWeb, environment({})).problem, "");
}

// A machine with no store (no session bus): said so, with the variable to use instead.
TEST(NoCredentialStore, TheMessageNamesTheVariable)
{
    EXPECT_THROW((void)secrets::read_key("deepl"), secrets::StoreUnavailable);
    const auto none = secrets::find_key(EngineId::DeepL, environment({}));
    EXPECT_EQ(none.key, "");
    EXPECT_NE(none.problem.find("no key for DeepL: "), std::string::npos) << none.problem;
    EXPECT_NE(none.problem.find("set VELMORO_DEEPL_KEY instead"), std::string::npos)
        << none.problem;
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
