#pragma once

#include "secrets/keys.h"
#include "translation_client/engines.h"

#include <string>
#include <string_view>

// The engine row's advice in the interface language, as the command line gives it: how to give
// a key here, where to get one; never the key store's own words.
namespace ui {

// A lookup that found no key: the key field and Save, or with no key store the variable.
[[nodiscard]] std::string no_key_message(translation_client::EngineId id,
                                         const secrets::KeyLookup& lookup,
                                         std::string_view language);

// Saving a key where no key store answers.
[[nodiscard]] std::string no_store_message(translation_client::EngineId id,
                                           std::string_view language);

// A check of the engine that failed, with the service's own reason.
[[nodiscard]] std::string check_failed_message(translation_client::EngineId id,
                                               std::string_view reason, std::string_view language);

} // namespace ui
