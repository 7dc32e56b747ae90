#include "subtitles/markup.h"

#include <array>

namespace subtitles {
namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_ci(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(s[i]) != prefix[i])
            return false;
    }
    return true;
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "<x" or "</x" with a letter: the start of a tag.
bool holds_tag(std::string_view s)
{
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '<')
            continue;
        const std::size_t n = s[i + 1] == '/' ? i + 2 : i + 1;
        if (n < s.size() && is_letter(s[n]))
            return true;
    }
    return false;
}

// The opening tag at the start of `s` when it is one of the wrappers: "<i>", "<b>", "<u>" or
// "<font" + attributes + ">", and the wrapper's name.
std::string_view opening_tag(std::string_view s, std::string_view& name)
{
    static constexpr std::array<std::string_view, 3> SIMPLE{"i", "b", "u"};
    for (const std::string_view n : SIMPLE) {
        if (s.size() >= 3 && s[0] == '<' && lower(s[1]) == n[0] && s[2] == '>') {
            name = n;
            return s.substr(0, 3);
        }
    }
    if (starts_with_ci(s, "<font") && s.size() > 5 && (s[5] == '>' || s[5] == ' ')) {
        const auto close = s.find('>');
        if (close != std::string_view::npos && s.substr(1, close - 1).find('<') == s.npos) {
            name = "font";
            return s.substr(0, close + 1);
        }
    }
    return {};
}

} // namespace

Wrapped unwrap(std::string_view cue_text)
{
    Wrapped out;
    std::string_view rest = cue_text;
    while (rest.starts_with("{\\")) {
        const auto close = rest.find('}');
        if (close == std::string_view::npos)
            break;
        out.prefix.append(rest.substr(0, close + 1));
        rest.remove_prefix(close + 1);
    }
    out.inner = std::string(rest);

    std::string_view name;
    const std::string_view open = opening_tag(rest, name);
    if (open.empty())
        return out;
    const std::string close_tag = "</" + std::string(name) + ">";
    if (rest.size() < open.size() + close_tag.size() ||
        !starts_with_ci(rest.substr(rest.size() - close_tag.size()), close_tag))
        return out;
    const std::string_view closing = rest.substr(rest.size() - close_tag.size());
    std::string_view between =
        rest.substr(open.size(), rest.size() - open.size() - close_tag.size());

    // Lines that each carried the same wrapper, joined: "</i> <i>" becomes one blank.
    std::string joined;
    const std::string seam = std::string(closing) + " " + std::string(open);
    for (;;) {
        const auto at = between.find(seam);
        if (at == std::string_view::npos)
            break;
        joined.append(between.substr(0, at)).push_back(' ');
        between.remove_prefix(at + seam.size());
    }
    joined.append(between);
    if (holds_tag(joined))
        return out;
    out.prefix.append(open);
    out.inner = std::move(joined);
    out.suffix = std::string(closing);
    return out;
}

} // namespace subtitles
