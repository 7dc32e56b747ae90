#pragma once

#include "cli/tests/cli_fixture.h"
#include "tests/fake_service/fake_chat_service.h"
#include "tests/support/process.h"

// The command line against the loopback fake of a language model's server: both engines point
// at it, with a model it has and the key its OpenAI API asks for.
class ChatCli : public Cli
{
protected:
    struct Api
    {
        const char* engine;
        bool openai;
    };
    static constexpr Api APIS[] = {{"openai", true}, {"ollama", false}};
    static constexpr const char* KEY = "sk-S3CRET-chat-key-7Qz";

    void SetUp() override
    {
        test_support::set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmoro-bus");
        test_support::set_env("VELMORO_OPENAI_URL", chat.base_url() + "/v1");
        test_support::set_env("VELMORO_OLLAMA_URL", chat.base_url());
        test_support::set_env("VELMORO_OPENAI_KEY", KEY);
        test_support::set_env("VELMORO_OPENAI_MODEL", "test-model");
        test_support::set_env("VELMORO_OLLAMA_MODEL", "test-model");
    }
    void TearDown() override
    {
        for (const char* name :
             {"DBUS_SESSION_BUS_ADDRESS", "VELMORO_OPENAI_URL", "VELMORO_OLLAMA_URL",
              "VELMORO_OPENAI_KEY", "VELMORO_OPENAI_MODEL", "VELMORO_OLLAMA_MODEL", "http_proxy",
              "HTTPS_PROXY", "ALL_PROXY", "LOCALAPPDATA"})
            test_support::set_env(name, std::nullopt);
    }

    test_support::FakeChatService chat{KEY};
};
