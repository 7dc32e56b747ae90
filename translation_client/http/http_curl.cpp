/*
 * Runs blocking HTTP requests over one libcurl easy handle that a session keeps for its whole
 * life. For each request the header values are checked, the handle is reset, options and callbacks
 * are set, and the transfer runs; its outcome becomes an HttpResponse or a thrown NetworkFailure.
 * During the transfer libcurl calls back into a body sink that enforces the size limit and, when
 * wanted, a watch that handles stops and silence. An HTTP error status such as 404 is still a
 * response, not a failure. A session must not run two requests at once, since they would share the
 * handle.
 */
#include "translation_client/http/http.h"
#include "translation_client/http/requests.h"

#include <chrono>
#include <cstring>
#include <curl/curl.h>

namespace translation_client {
namespace {

constexpr const char* USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";

// Where append_body puts the answer; it lives on the stack of request() for one transfer.
struct BodySink
{
    std::string* body;
    std::size_t limit;
    bool overflow = false;
};

// The limit counts bytes after decompression. With a limit of 4194304 and 4194000 bytes held, a
// chunk of 304 still fits, while one of 305 sets overflow and ends the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    if (sink->body->size() + size * count > sink->limit) {
        sink->overflow = true;
        return 0; // libcurl stops the transfer
    }
    sink->body->append(data, size * count);
    return size * count;
}

// Codes not listed, such as a refused connection or an unknown host, count as lasting.
bool is_transient(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING: // an answer that cannot be decoded: worth one more try
        return true;
    default:
        return false;
    }
}

// A stop asked for, and how long nothing has come or gone: libcurl's own low-speed check
// averages over several seconds, so a body just sent would hide a silent server that long.
struct Watch
{
    const std::function<bool()>* cancelled;
    std::chrono::milliseconds idle_limit;
    std::chrono::steady_clock::time_point last_change = std::chrono::steady_clock::now();
    // No real sum is negative, so the first callback always counts as a change and starts the idle
    // clock.
    curl_off_t seen = -1;
    bool idle_expired = false;
};

int watch_transfer(void* user, curl_off_t down_total, curl_off_t down_now, curl_off_t up_total,
                   curl_off_t up_now)
{
    auto* watch = static_cast<Watch*>(user);
    // The watch is also installed for an idle limit alone, and calling an empty std::function
    // would throw.
    if (*watch->cancelled && (*watch->cancelled)())
        return 1; // non-zero: libcurl abandons the transfer
    const curl_off_t moved = down_total + down_now + up_total + up_now;
    const auto now = std::chrono::steady_clock::now();
    if (moved != watch->seen) {
        watch->seen = moved;
        // With a limit of 5000 ms and the last change at 2 s, the first callback at 7 s or later
        // gives up.
        watch->last_change = now;
    } else if (watch->idle_limit.count() > 0 && now - watch->last_change >= watch->idle_limit) {
        watch->idle_expired = true;
        return 1;
    }
    return 0;
}

CURL* handle(void* p)
{
    return static_cast<CURL*>(p);
}

} // namespace

bool https_available()
{
    // A static local is initialised once even when threads race, so libcurl's global setup runs a
    // single time.
    static const bool supported = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return false;
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (info == nullptr || info->protocols == nullptr)
            return false;
        for (const char* const* p = info->protocols; *p != nullptr; ++p) {
            if (std::strcmp(*p, "https") == 0)
                return true;
        }
        return false;
    }();
    return supported;
}

HttpSession::HttpSession(HttpSettings settings) : handle_(nullptr), settings_(settings)
{
    // The order matters: https_available() does the global setup that must come before a handle is
    // made.
    if (!https_available() || (handle_ = curl_easy_init()) == nullptr)
        throw NetworkFailure{"could not initialise libcurl", false};
}

HttpSession::~HttpSession()
{
    curl_easy_cleanup(handle(handle_));
}

namespace {

// The request's headers; freed with the list.
class HeaderList
{
public:
    explicit HeaderList(const HttpRequest& r)
    {
        // curl_slist_append copies each string, so the temporaries built here may die at once.
        if (!r.body.empty()) {
            list_ = curl_slist_append(list_, ("Content-Type: " + r.content_type).c_str());
            // No "Expect: 100-continue" round trip before the body, as a browser sends none.
            list_ = curl_slist_append(list_, "Expect:");
        }
        for (const auto& [name, value] : r.headers)
            list_ = curl_slist_append(list_, (name + ": " + value).c_str());
    }
    ~HeaderList() { curl_slist_free_all(list_); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    [[nodiscard]] curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

// Relies on a freshly reset handle: without a body it sets no method, leaving libcurl's default
// GET. The body is not copied, so the request must outlive the transfer.
void set_transport(CURL* curl, const HttpSettings& settings, const HttpRequest& r)
{
    curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // every encoding libcurl can decode
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout.count()));
    if (must_bypass_proxy(r))
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Refuses an answer early when its declared length is too big; append_body covers those that
    // declare none or grow when decoded.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(settings.max_body_bytes));
    if (!r.body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.c_str());
        // An explicit size lets a body containing NUL bytes go out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
}

// When to ask again, and where a redirect goes.
void read_head(CURL* curl, HttpResponse& response)
{
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_off_t retry_after = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RETRY_AFTER, &retry_after) == CURLE_OK && retry_after > 0)
        response.retry_after = std::chrono::seconds(retry_after);
    // OpenAI-compatible servers say when their limits reset ("6m0s") instead; on every answer,
    // so only a busy one's count.
    const bool busy = response.status == 429 || response.status == 503;
    // Retry-After wins over both names, and the first of them that parses wins over the second.
    for (const char* name : {"x-ratelimit-reset-requests", "x-ratelimit-reset-tokens"}) {
        curl_header* h = nullptr;
        if (!busy || response.retry_after ||
            curl_easy_header(curl, name, 0, CURLH_HEADER, -1, &h) != CURLHE_OK)
            continue;
        if (const auto reset = parse_rate_reset(h->value))
            response.retry_after = reset;
    }
    char* location = nullptr;
    // Redirects are not followed, so this is where libcurl would have gone next. The string
    // belongs to the handle and is copied.
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr)
        response.location = location;
}

} // namespace

HttpResponse HttpSession::request(const HttpRequest& r)
{
    for (const auto& header : r.headers) {
        if (!header_value_sendable(header.second))
            throw NetworkFailure{"a header for " + host_of(r.url) +
                                     " holds a control character; nothing was sent",
                                 false};
    }
    CURL* curl = handle(handle_);
    // Drops the last request's options, which point at locals that no longer exist, but keeps open
    // connections for reuse.
    curl_easy_reset(curl);
    HttpResponse response;
    char error[CURL_ERROR_SIZE] = {};
    // libcurl keeps only a pointer to the list, so it has to live until the transfer ends.
    const HeaderList headers(r);
    set_transport(curl, settings_, r);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    BodySink sink{&response.body, settings_.max_body_bytes};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    Watch watch{&settings_.cancelled, settings_.idle_timeout};
    if (settings_.cancelled || settings_.idle_timeout.count() > 0) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watch_transfer);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    }
    if (headers.get() != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(curl);
    // Tested before the general failure check, because a sink that refuses data makes libcurl
    // report a write error.
    if (sink.overflow || code == CURLE_FILESIZE_EXCEEDED) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        response.body.clear();
        response.too_large = true;
        return response;
    }
    // The watch aborts for two reasons. Silence is reported here as a timeout worth retrying; a
    // requested stop falls through to the next check and is not transient.
    if (code == CURLE_ABORTED_BY_CALLBACK && watch.idle_expired)
        throw NetworkFailure{"nothing came back from " + host_of(r.url) + " for " +
                                 std::to_string(settings_.idle_timeout.count()) + " ms",
                             true, true};
    if (code != CURLE_OK) {
        // The error buffer holds the more detailed text, but libcurl may leave it empty.
        const std::string text = error[0] != '\0' ? error : curl_easy_strerror(code);
        throw NetworkFailure{text, is_transient(code), code == CURLE_OPERATION_TIMEDOUT};
    }
    read_head(curl, response);
    return response;
}

} // namespace translation_client
