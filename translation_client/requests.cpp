/*
 * Prepares texts for requests: drops blanks and repeats, then groups the rest by their encoded
 * size and character count. It also cuts the host out of a URL.
 */
#include "translation_client/requests.h"

#include "text/unicode.h"
#include "text/utf8.h"

#include <string_view>
#include <unordered_set>

namespace translation_client {
namespace {

// Bytes of `s` percent-encoded for a form body, with its "q=" and "&".
std::size_t encoded_size(std::string_view s)
{
    // Starts at 3 for "q=" and "&"; "a b" then adds 1, 3 and 1, giving 8.
    std::size_t n = 3;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        n += unreserved ? 1U : 3U;
    }
    return n;
}

} // namespace

std::string host_of(const std::string& url)
{
    auto start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const auto end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> distinct_texts(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    // The views point into texts, which stays unchanged; views into out would dangle when it
    // grows.
    std::unordered_set<std::string_view> seen;
    for (const auto& t : texts) {
        if (!text::is_blank(t) && seen.insert(t).second)
            out.push_back(t);
    }
    return out;
}

std::vector<std::vector<std::string>> pack_requests(const std::vector<std::string>& texts,
                                                    const RequestLimits& limits)
{
    std::vector<std::vector<std::string>> requests;
    std::size_t bytes = 0;
    std::size_t chars = 0;
    for (const auto& t : texts) {
        const std::size_t b = encoded_size(t);
        // Each text costs one character extra, so two texts of 5 do not fit a limit of 10.
        const std::size_t c = text::code_point_count(t) + 1;
        // A text over a limit by itself is neither cut nor dropped: it goes out alone.
        if (requests.empty() || bytes + b > limits.max_request_bytes ||
            chars + c > limits.max_request_chars) {
            requests.emplace_back();
            bytes = 0;
            chars = 0;
        }
        requests.back().push_back(t);
        bytes += b;
        chars += c;
    }
    return requests;
}

} // namespace translation_client
