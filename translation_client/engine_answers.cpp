#include "translation_client/engine_answers.h"

#include "translation_client/answers.h"

namespace translation_client {

std::vector<std::string> translations_in(const nlohmann::json& list, std::size_t count,
                                         std::string_view field)
{
    if (!list.is_array())
        throw unexpected_answer("no list of translations");
    if (list.size() != count)
        throw MisalignedAnswer(
            "unexpected answer from the service: " + std::to_string(list.size()) +
            " translations for " + std::to_string(count) + " texts");
    std::vector<std::string> out;
    for (const auto& entry : list) {
        const nlohmann::json* text = &entry;
        if (!field.empty()) {
            const std::string name(field);
            if (!entry.is_object() || !entry.contains(name))
                throw unexpected_answer("a translation without its text");
            text = &entry[name];
        }
        if (!text->is_string())
            throw unexpected_answer("a translation that is not text");
        out.push_back(text->get<std::string>());
    }
    return out;
}

LanguageList languages_in(const nlohmann::json& list, std::string_view code_field)
{
    if (!list.is_array())
        throw unexpected_answer("no language list");
    const std::string field(code_field);
    LanguageList out;
    for (const auto& l : list) {
        if (l.is_object() && l.contains(field) && l[field].is_string())
            out.emplace_back(l.value("name", ""), l[field].get<std::string>());
    }
    return out;
}

std::optional<std::string> first_offered(const std::vector<std::string>& wanted,
                                         const LanguageList& languages)
{
    for (const std::string& code : wanted) {
        for (const auto& [name, have] : languages) {
            if (have == code)
                return code;
        }
    }
    return std::nullopt;
}

Error unexpected_answer(const std::string& what)
{
    return Error("unexpected answer from the service: " + what);
}

} // namespace translation_client
