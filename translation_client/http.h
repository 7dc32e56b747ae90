#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace translation_client {

struct HttpResponse
{
    long status = 0;
    std::string body;
    std::optional<std::chrono::seconds> retry_after;
    std::string location;   // of a redirect
    bool too_large = false; // the answer passed max_body_bytes and was cut off; body is empty
};

// A request that got no HTTP answer; the description is the HTTP library's own.
struct NetworkFailure
{
    std::string description;
    bool transient = false; // a timeout or a dropped connection, worth another try
};

struct HttpSettings
{
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};
    std::size_t max_body_bytes = 4U << 20U; // far above any real answer
    // True to abandon the request under way (the run was stopped); where the platform can.
    std::function<bool()> cancelled{};
};

// A request: GET when `body` is empty, else POST of `body` as `content_type`. Header values
// may be secrets (an API key): nothing here ever puts them in a description.
struct HttpRequest
{
    std::string url;
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
};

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
