#pragma once

#include "translation_client/client.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

struct TargetLanguage
{
    std::string label;  // "Vietnamese (vi)": the drop-down text and the key of the catalogue
    std::string code;   // as the client gave it: "zh-CN"
    std::string suffix; // for output names: "zhcn"

    friend bool operator==(const TargetLanguage&, const TargetLanguage&) = default;
};

// The ordered catalogue; labels are unique.
using Catalogue = std::vector<TargetLanguage>;

// The ten entries used when the client is unavailable or fails (in this order, not sorted).
[[nodiscard]] Catalogue fallback_catalogue();

// Builds the catalogue from the client's languages, sorted by label in code-point order; the
// fallback table when the client is unavailable or the source fails. Never partly built.
[[nodiscard]] Catalogue get_all_target_languages(bool client_available,
                                                 const translation_client::LanguageSource& source);

[[nodiscard]] std::vector<std::string> all_suffixes(const Catalogue& catalogue);

struct CodeAndSuffix
{
    std::string code;
    std::string suffix;
};

// (code, suffix) of a label, or ("vi", "vi") when the label is not in the catalogue.
[[nodiscard]] CodeAndSuffix lookup_target(const Catalogue& catalogue, std::string_view label);

// The first label containing "vietnamese" in any case, else the first label; none when empty.
[[nodiscard]] std::optional<std::string> default_target_label(const Catalogue& catalogue);

[[nodiscard]] bool contains_label(const Catalogue& catalogue, std::string_view label);

// The language's name: its label without the code ("Chinese (Simplified) (zh-CN)" ->
// "Chinese (Simplified)").
[[nodiscard]] std::string_view name_of(const TargetLanguage& e);

// The entry a person means: a label or a code as the catalogue spells it, else in any letter
// case; an ISO 639-1 code the service spells its own way (he, jv, zh); or the language's English
// name ("vietnamese"). None for anything else.
[[nodiscard]] const TargetLanguage* find_target(const Catalogue& catalogue, std::string_view typed);

// The nearest entries to a target nobody knows, as "'vi' (Vietnamese)", at most three joined by
// "or"; empty when none is near.
[[nodiscard]] std::string nearest_targets(const Catalogue& catalogue, std::string_view typed);

} // namespace batch
