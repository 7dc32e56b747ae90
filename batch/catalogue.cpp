#include "batch/catalogue.h"

#include "text/unicode.h"

#include <algorithm>

namespace batch {

Catalogue fallback_catalogue()
{
    return {
        {"Vietnamese (vi)", "vi", "vi"},
        {"English (en)", "en", "en"},
        {"Chinese (Simplified) (zh-CN)", "zh-CN", "zh"},
        {"Chinese (Traditional) (zh-TW)", "zh-TW", "zhtw"},
        {"Japanese (ja)", "ja", "ja"},
        {"Korean (ko)", "ko", "ko"},
        {"French (fr)", "fr", "fr"},
        {"German (de)", "de", "de"},
        {"Spanish (es)", "es", "es"},
        {"Russian (ru)", "ru", "ru"},
    };
}

Catalogue get_all_target_languages(bool client_available,
                                   const translation_client::LanguageSource& source)
{
    if (!client_available || !source)
        return fallback_catalogue();
    try {
        Catalogue catalogue;
        for (const auto& [name, code] : source()) {
            std::string label = text::title_case(name) + " (" + code + ")";
            std::string suffix = code;
            std::erase(suffix, '-');
            suffix = text::to_lower_full(suffix);
            const auto same = std::find_if(catalogue.begin(), catalogue.end(),
                                           [&](const auto& e) { return e.label == label; });
            if (same != catalogue.end())
                *same = {std::move(label), code, std::move(suffix)};
            else
                catalogue.push_back({std::move(label), code, std::move(suffix)});
        }
        // UTF-8 byte order is code-point order.
        std::stable_sort(catalogue.begin(), catalogue.end(),
                         [](const auto& a, const auto& b) { return a.label < b.label; });
        return catalogue;
    } catch (...) {
        return fallback_catalogue();
    }
}

std::vector<std::string> all_suffixes(const Catalogue& catalogue)
{
    std::vector<std::string> out;
    out.reserve(catalogue.size());
    for (const auto& e : catalogue)
        out.push_back(e.suffix);
    return out;
}

CodeAndSuffix lookup_target(const Catalogue& catalogue, std::string_view label)
{
    for (const auto& e : catalogue) {
        if (e.label == label)
            return {e.code, e.suffix};
    }
    return {"vi", "vi"};
}

std::optional<std::string> default_target_label(const Catalogue& catalogue)
{
    for (const auto& e : catalogue) {
        if (text::to_lower_full(e.label).find("vietnamese") != std::string::npos)
            return e.label;
    }
    if (catalogue.empty())
        return std::nullopt;
    return catalogue.front().label;
}

bool contains_label(const Catalogue& catalogue, std::string_view label)
{
    return std::any_of(catalogue.begin(), catalogue.end(),
                       [&](const auto& e) { return e.label == label; });
}

} // namespace batch
