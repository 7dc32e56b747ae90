#include "translation_client/answers.h"

#include "translation_client/client.h"

#include <nlohmann/json.hpp>

namespace translation_client {
namespace {

using nlohmann::json;

[[noreturn]] void unexpected(const std::string& what)
{
    throw Error("unexpected answer from the service: " + what);
}

json parse_json(std::string_view body)
{
    const auto first = body.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        unexpected("empty body");
    if (body[first] == '<')
        unexpected("an HTML page instead of JSON");
    json root = json::parse(body, nullptr, false);
    if (root.is_discarded())
        unexpected("not JSON");
    return root;
}

std::string translation_of_entry(const json& entry)
{
    if (entry.is_string())
        return entry.get<std::string>();
    if (entry.is_array() && !entry.empty() && entry[0].is_string())
        return entry[0].get<std::string>();
    unexpected("an entry that holds no text");
}

} // namespace

std::string percent_encode(std::string_view s)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0F]);
        }
    }
    return out;
}

std::string parse_single_answer(std::string_view body)
{
    const json root = parse_json(body);
    if (!root.is_array() || root.empty() || !root[0].is_array())
        unexpected("no list of segments");
    std::string out;
    for (const json& segment : root[0]) {
        if (!segment.is_array())
            unexpected("a segment that is not a list");
        if (!segment.empty() && segment[0].is_string())
            out += segment[0].get_ref<const std::string&>();
    }
    return out;
}

std::vector<std::string> parse_multi_answer(std::string_view body, std::size_t count)
{
    const json root = parse_json(body);
    if (count == 1) {
        // One text may come back bare, flat as [translation, detected] or nested.
        if (root.is_string())
            return {root.get<std::string>()};
        if (root.is_array() && !root.empty() && root[0].is_string())
            return {root[0].get<std::string>()};
    }
    if (!root.is_array())
        unexpected("not a list of translations");
    if (root.size() != count) {
        unexpected(std::to_string(root.size()) + " translations for " + std::to_string(count) +
                   " texts");
    }
    std::vector<std::string> out;
    out.reserve(count);
    for (const json& entry : root) {
        // With sl=auto every entry of a longer answer is [translation, detected].
        if (count > 1 && !entry.is_array())
            unexpected("an entry that is not a list");
        out.push_back(translation_of_entry(entry));
    }
    return out;
}

bool is_block_page(long status, std::string_view body)
{
    if (status != 429 && status != 403)
        return false;
    return body.find("<title>Sorry") != std::string_view::npos ||
           body.find("unusual traffic") != std::string_view::npos ||
           body.find("automated queries") != std::string_view::npos;
}

} // namespace translation_client
