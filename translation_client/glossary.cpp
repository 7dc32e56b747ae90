#include "translation_client/glossary.h"

#include "text/unicode.h"
#include "translation_client/client.h"

namespace translation_client {

std::vector<std::pair<std::string, std::string>> parse_glossary(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t number = 0;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++number;
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        if (text::is_blank(line))
            continue;
        const auto tab = line.find('\t');
        const std::string_view source = tab == std::string_view::npos
                                            ? std::string_view()
                                            : text::trim_whitespace(line.substr(0, tab));
        const std::string_view target = tab == std::string_view::npos
                                            ? std::string_view()
                                            : text::trim_whitespace(line.substr(tab + 1));
        if (source.empty() || target.empty())
            throw Error("line " + std::to_string(number) +
                        " is not an entry: write the source, a tab and the target");
        out.emplace_back(source, target);
    }
    return out;
}

} // namespace translation_client
