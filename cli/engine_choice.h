#pragma once

#include "translation_client/engines.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace cli {

// What the command line says of a language model.
struct ChatChoice
{
    std::optional<std::string> model; // --model
    translation_client::ChatOptions options;
    std::chrono::seconds request_timeout{0}; // --request-timeout; 0: the engine's own
};

// The engine as the options and the environment name it: `url` is --engine-url, else
// VELMORO_LIBRETRANSLATE_URL, VELMORO_OPENAI_URL or VELMORO_OLLAMA_URL (the models' servers have
// defaults); the model is --model, else VELMORO_OPENAI_MODEL or VELMORO_OLLAMA_MODEL. The key is
// left to the run's set-up. An error when the choice is incomplete (no model, no server).
[[nodiscard]] std::optional<std::string> describe_engine(translation_client::EngineId id,
                                                         const std::optional<std::string>& url,
                                                         const ChatChoice& chat,
                                                         std::size_t parallel,
                                                         translation_client::EngineChoice& out);

// --store-key ENGINE: reads one line from `in` into the credential store.
[[nodiscard]] int store_key_command(translation_client::EngineId id, std::FILE* in, std::FILE* out,
                                    std::FILE* err);
// --forget-key ENGINE.
[[nodiscard]] int forget_key_command(translation_client::EngineId id, std::FILE* out,
                                     std::FILE* err);

} // namespace cli
