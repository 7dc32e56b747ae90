#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace translation_client {

// Size limits of one request to the service.
struct RequestLimits
{
    std::size_t max_request_chars = 4500; // characters of text per request (the service's limit)
    std::size_t max_body_bytes = 64'000;  // form-encoded texts per request
};

// A text longer than this is never sent, in pieces or whole: no subtitle cue is, and sending
// one would only load the service with what is not a subtitle.
inline constexpr std::size_t MAX_TEXT_CHARS = 20'000;

// Cuts a text into pieces of at most `max_chars` characters: after a sentence's end and the
// blanks that follow it where one falls within the limit, else after the last blank, else at
// the limit. Each piece keeps its trailing blanks, so the pieces joined are the text.
[[nodiscard]] std::vector<std::string> split_text(std::string_view text, std::size_t max_chars);

// Percent-encodes UTF-8 for a URL query or a form body; unreserved characters stay.
[[nodiscard]] std::string percent_encode(std::string_view s);

// As percent_encode, but a blank becomes '+', as application/x-www-form-urlencoded has it.
[[nodiscard]] std::string form_encode(std::string_view s);

// Characters a request carrying these texts counts against the limit.
[[nodiscard]] std::size_t request_chars(const std::vector<std::string>& texts);

// "1s", "6m0s", "20ms", "1.5s" (an x-ratelimit-reset-* header) as whole seconds, rounded up;
// nothing for another shape or above a day.
[[nodiscard]] std::optional<std::chrono::seconds> parse_rate_reset(std::string_view value);

// "host[:port]" of a URL, for error descriptions; a user and password in it are left out.
[[nodiscard]] std::string host_of(const std::string& url);
// The address without a user and password ("https://u:p@host/x" -> "https://host/x"): they are
// secrets, kept apart and never shown.
[[nodiscard]] std::string without_userinfo(const std::string& url);
// A base address as requests join paths to it: "http://h:5000//" -> "http://h:5000".
[[nodiscard]] std::string without_trailing_slashes(std::string url);

// Whether a key may be sent to `url`: over https, or over plain http to this machine only
// (localhost, 127.0.0.0/8, ::1), where nobody on the way can read it.
[[nodiscard]] bool key_may_go_to(const std::string& url);

// The texts that need the service, each once, in the order they first appear: no blank text.
[[nodiscard]] std::vector<std::string> distinct_texts(const std::vector<std::string>& texts);

// How many requests the distinct texts that are not blank take, packed as pack_requests packs
// them, a text over the limits going alone in split_text's pieces (none above MAX_TEXT_CHARS).
// Copies no text.
[[nodiscard]] std::size_t count_requests(const std::vector<std::string>& texts,
                                         const RequestLimits& limits);

// The requests that `texts` go out in as POST bodies: consecutive runs of texts, each within the
// limits (one text over them goes alone).
[[nodiscard]] std::vector<std::vector<std::string>>
pack_requests(const std::vector<std::string>& texts, const RequestLimits& limits);

} // namespace translation_client
