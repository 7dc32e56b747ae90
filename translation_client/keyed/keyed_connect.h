#pragma once

#include "translation_client/connection.h"
#include "translation_client/engines.h"
#include "translation_client/run_control.h"

#include <memory>

namespace translation_client {

// Google Cloud, DeepL or LibreTranslate, checked with its language list as connect_engine says.
[[nodiscard]] EngineConnection connect_keyed_engine(const EngineChoice& choice,
                                                    const std::shared_ptr<RunControl>& control);

// The engine as its documented limits pack requests, unconnected, for an estimate without a key.
[[nodiscard]] EngineConnection offline_keyed_engine(const EngineChoice& choice);

} // namespace translation_client
