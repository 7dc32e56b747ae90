#pragma once

#include "translation_client/client.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the keyed engines' answers have in common.
namespace translation_client {

// The translations in a JSON list of `count` entries: each entry's string member `field`, or
// the entry itself when `field` is empty. Throws MisalignedAnswer for another count, Error for
// another shape.
[[nodiscard]] std::vector<std::string> translations_in(const nlohmann::json& list,
                                                       std::size_t count, std::string_view field);

// The languages in a JSON list of objects: each one's string member `code_field`, with its
// "name". Throws Error when `list` is no list.
[[nodiscard]] LanguageList languages_in(const nlohmann::json& list, std::string_view code_field);

// The first of `wanted` that `languages` has.
[[nodiscard]] std::optional<std::string> first_offered(const std::vector<std::string>& wanted,
                                                       const LanguageList& languages);

// "unexpected answer from the service: <what>", as every client says it.
[[nodiscard]] Error unexpected_answer(const std::string& what);

} // namespace translation_client
