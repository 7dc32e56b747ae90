#pragma once

#include "translation_client/engines.h"

#include <functional>
#include <string>

namespace secrets {

// Where a run's key came from, or why there is none.
struct KeyLookup
{
    std::string key;           // empty: none
    std::string problem;       // when a key is needed and none was found: what to do, naming no key
    std::string store_error{}; // the key store's own words when it could not be asked
};

// "no key for DeepL: give one with --store-key deepl (kept in the system's key store) or the
// variable VELMORO_DEEPL_KEY; get a key at https://…": the command line's advice.
[[nodiscard]] std::string no_key_advice(translation_client::EngineId engine);

using Environment = std::function<const char*(const char*)>;

// The key for `engine`: its environment variable first (VELMORO_DEEPL_KEY, ...), then the
// credential store. google-web needs none; LibreTranslate's is optional, so its absence is no
// problem there.
[[nodiscard]] KeyLookup find_key(translation_client::EngineId engine,
                                 const Environment& environment);

} // namespace secrets
