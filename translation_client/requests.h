#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace translation_client {

// Size limits of one request to the service.
struct RequestLimits
{
    std::size_t max_request_bytes = 4000; // percent-encoded text per request
    std::size_t max_request_chars = 5000; // characters of text per request
};

// Percent-encodes UTF-8 for a URL query or a form body; unreserved characters stay.
[[nodiscard]] std::string percent_encode(std::string_view s);

// "host[:port]" of a URL, for error descriptions.
[[nodiscard]] std::string host_of(const std::string& url);

// The texts that need the service, each once, in the order they first appear: no blank text.
[[nodiscard]] std::vector<std::string> distinct_texts(const std::vector<std::string>& texts);

// The requests that `texts` go out in: consecutive runs of texts, each within the limits.
[[nodiscard]] std::vector<std::vector<std::string>>
pack_requests(const std::vector<std::string>& texts, const RequestLimits& limits);

} // namespace translation_client
