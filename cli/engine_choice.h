#pragma once

#include "translation_client/connect/engine_connect.h"
#include "translation_client/engines.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace cli {

// The engine a run uses, connected when it is a keyed one.
struct ChosenEngine
{
    translation_client::EngineId id = translation_client::EngineId::GoogleWeb;
    std::optional<translation_client::EngineConnection> connection; // keyed engines only
    std::string model;                                              // a language model's
    std::string error; // why the run cannot start; exit_code says how it ends
    int exit_code = 0;
    bool no_key = false;     // an estimate without a key: the engine's limits, no quota
    std::string store_error; // the key store's own words, for --verbose
};

// What the command line says of a language model.
struct ChatChoice
{
    std::optional<std::string> model; // --model
    translation_client::ChatOptions options;
    std::chrono::seconds request_timeout{0}; // --request-timeout; 0: the engine's own
};

// `url`: --engine-url, else VELMORO_LIBRETRANSLATE_URL, VELMORO_OPENAI_URL or VELMORO_OLLAMA_URL
// (the models' servers have defaults); a model: --model, else VELMORO_OPENAI_MODEL or
// VELMORO_OLLAMA_MODEL. Finds the key (environment, then the credential store) and connects;
// google-web needs neither. `parallel`: --parallel for an engine that takes it (0: its own).
// `estimate`: a missing key is no error; the engine is taken as its limits pack, unconnected.
[[nodiscard]] ChosenEngine choose_engine(translation_client::EngineId id,
                                         const std::optional<std::string>& url,
                                         const ChatChoice& chat = {}, std::size_t parallel = 0,
                                         bool estimate = false);

// --store-key ENGINE: reads one line from `in` into the credential store.
[[nodiscard]] int store_key_command(translation_client::EngineId id, std::FILE* in, std::FILE* out,
                                    std::FILE* err);
// --forget-key ENGINE.
[[nodiscard]] int forget_key_command(translation_client::EngineId id, std::FILE* out,
                                     std::FILE* err);

} // namespace cli
