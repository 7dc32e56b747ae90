#include "secrets/credential_store.h"
#include "secrets/keys.h"

#include <cstdlib>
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

// These tests store and forget keys: only on a keyring of their own (with_keyring.sh, or the
// Windows test's wine prefix), never on a developer's.
class CredentialStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("VELMORO_THROWAWAY_KEYRING") == nullptr)
            GTEST_FAIL() << "run through with_keyring.sh: these tests forget keys";
    }
};

// The real store: stored, read back, replaced, forgotten; each engine's key is its own.
TEST_F(CredentialStore, KeysAreStoredReadReplacedAndForgottenPerEngine)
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
TEST_F(CredentialStore, TheEnvironmentComesBeforeTheStore)
{
    secrets::store_key("deepl", "stored-key");
    EXPECT_EQ(secrets::find_key(EngineId::DeepL, environment({})).key, "stored-key");
    EXPECT_EQ(
        secrets::find_key(EngineId::DeepL, environment({{"VELMORO_DEEPL_KEY", "env-key"}})).key,
        "env-key");
    EXPECT_TRUE(secrets::forget_key("deepl"));
    const auto none = secrets::find_key(EngineId::DeepL, environment({}));
    EXPECT_EQ(none.key, "");
    EXPECT_EQ(none.problem, secrets::no_key_advice(EngineId::DeepL));
    EXPECT_EQ(none.store_error, "");
    // LibreTranslate runs without one; google-web never asks.
    EXPECT_EQ(secrets::find_key(EngineId::LibreTranslate, environment({})).problem, "");
    EXPECT_EQ(secrets::find_key(EngineId::GoogleWeb, environment({})).problem, "");
}

} // namespace
