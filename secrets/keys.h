#pragma once

#include "translation_client/engines.h"

#include <functional>
#include <string>

namespace secrets {

// Where a run's key came from, or why there is none.
struct KeyLookup
{
    std::string key;     // empty: none
    std::string problem; // when a key is needed and none was found: what to do, naming no key
};

using Environment = std::function<const char*(const char*)>;

// The key for `engine`: its environment variable first (VELMORO_DEEPL_KEY, ...), then the
// credential store. google-web needs none; LibreTranslate's is optional, so its absence is no
// problem there.
[[nodiscard]] KeyLookup find_key(translation_client::EngineId engine,
                                 const Environment& environment);

} // namespace secrets
