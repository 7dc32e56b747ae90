#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace translation_client {

struct HttpResponse
{
    long status = 0;
    std::string body;
    // Retry-After; on a 429 or 503 also a rate limit's reset (x-ratelimit-reset-*).
    std::optional<std::chrono::seconds> retry_after;
    std::string location;   // of a redirect
    bool too_large = false; // the answer passed max_body_bytes and was cut off; body is empty
};

// A request that got no HTTP answer; the description is the HTTP library's own.
struct NetworkFailure
{
    std::string description;
    bool transient = false; // a timeout or a dropped connection, worth another try
    bool timed_out = false; // nothing came back within the time limit
};

struct HttpSettings
{
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000}; // 0: none
    // Nothing received for this long ends the request as timed out; 0: none. An answer that
    // streams may take as long as it keeps coming.
    std::chrono::milliseconds idle_timeout{0};
    std::size_t max_body_bytes = 4U << 20U; // far above any real answer
    // True to abandon the request under way (the run was stopped); where the platform can.
    std::function<bool()> cancelled{};
};

// A request: GET when `body` is empty, else POST of `body` as `content_type`. Header values
// may be secrets (an API key): nothing here ever puts them in a description, and a value with a
// control character is never sent. A request that carries a key to a plain-http address (this
// machine's, as key_may_go_to allows) never goes through a proxy.
struct HttpRequest
{
    std::string url;
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    bool carries_key = false;
};

// Whether a header value may be sent: no CR, LF, NUL or other control character that could end
// the header early and start another.
[[nodiscard]] bool header_value_sendable(std::string_view value);

// Whether a request must go straight to its host, past any proxy: it carries a key over plain
// http, or goes over plain http to this machine.
[[nodiscard]] bool must_bypass_proxy(const HttpRequest& request);

// One connection to the service's hosts, reused between requests: libcurl on Linux, WinHTTP on
// Windows (the system's certificate store and proxy settings, no library to ship).
class HttpSession
{
public:
    explicit HttpSession(HttpSettings settings);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // GET when `form_body` is empty, else POST as form-urlencoded. Throws NetworkFailure.
    HttpResponse request(const std::string& url, const std::string& form_body)
    {
        return request(HttpRequest{
            url,
            form_body,
            form_body.empty() ? std::string() : "application/x-www-form-urlencoded;charset=UTF-8",
            {}});
    }
    // Throws NetworkFailure.
    HttpResponse request(const HttpRequest& request);

private:
    void* handle_;
    HttpSettings settings_;
};

// True once the HTTP library initialised and speaks https; decided on the first call.
[[nodiscard]] bool https_available();

} // namespace translation_client
