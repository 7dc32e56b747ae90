/*
 * Carries out blocking HTTP requests over WinHTTP: an answer of whatever status comes back as an
 * HttpResponse, while a request that got no complete answer throws NetworkFailure. HttpSession
 * owns the long-lived session handle, and each call to request opens a connection and a request
 * handle beneath it. From there control runs through configure, the send, read_head and read_body
 * in that order, while a second thread in TimedRequest may close the handle to break off a wait.
 * Failures travel through the thread's last error code, which fail turns into a message.
 */
#include "translation_client/http/http.h"

#include "translation_client/http/requests.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <windows.h>
#include <winhttp.h>

namespace translation_client {
namespace {

constexpr const wchar_t* USER_AGENT =
    L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    L"Chrome/131.0.0.0 Safari/537.36";

// Converts in two passes: the first call, with no output buffer, returns the length in UTF-16
// units, and the second fills a string of that size. Two UTF-8 bytes for an accented letter give n
// = 1. The length is passed explicitly, so no terminator is counted or written.
std::wstring widen(const std::string& s)
{
    // The conversion call treats a length of 0 as an error, so an empty string is answered here.
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// The reverse of widen, with the same measure-then-fill passes; here n counts UTF-8 bytes.
std::string narrow(const std::wstring& s)
{
    if (s.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Owns one WinHTTP handle and closes it on scope exit, a throw included. Copying is barred because
// two owners would close the same handle twice.
class Handle
{
public:
    explicit Handle(HINTERNET h = nullptr) : h_(h) {}
    ~Handle()
    {
        if (h_ != nullptr)
            WinHttpCloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HINTERNET get() const { return h_; }

private:
    HINTERNET h_;
};

// A request handle with a watchdog that closes it once `limit` has passed, or once the run is
// stopped, which ends whatever WinHTTP call is waiting on it: the total timeout, which WinHTTP's
// own timeouts (per step) do not give, and a Stop that never waits out a timeout.
class TimedRequest
{
public:
    // Takes over `h`: from here on either the watchdog or the destructor closes it. `cancelled`
    // may be empty; otherwise it runs on the watchdog thread with mutex_ held, so it must not call
    // back into this object.
    TimedRequest(HINTERNET h, std::chrono::milliseconds limit, std::function<bool()> cancelled)
        : h_(h), watchdog_([this, limit, cancelled = std::move(cancelled)] {
              // No limit: the per-step timeouts and a stop end the request.
              const auto deadline =
                  std::chrono::steady_clock::now() +
                  (limit.count() > 0 ? std::chrono::milliseconds(limit)
                                     : std::chrono::milliseconds(std::chrono::hours(24 * 366)));
              std::unique_lock lock(mutex_);
              while (!done_) {
                  const auto now = std::chrono::steady_clock::now();
                  const bool stop = cancelled && cancelled();
                  // The flag is set before the handle is closed, and both happen under the lock. A
                  // WinHTTP call that fails because of the close therefore finds the reason when
                  // its caller asks expired() or cancelled(). A stop wins when both conditions
                  // hold.
                  if (stop || now >= deadline) {
                      (stop ? cancelled_ : expired_) = true;
                      WinHttpCloseHandle(h_);
                      return;
                  }
                  // A stop from a signal handler cannot notify: asked in short steps.
                  stopped_.wait_for(lock,
                                    std::min<std::chrono::steady_clock::duration>(
                                        deadline - now, std::chrono::milliseconds(100)),
                                    [this] { return done_; });
              }
          })
    {}
    // Ends the watchdog before touching the handle. The lock is released before the notify so that
    // the woken thread can take it, and the join ensures that no thread still uses these members
    // when they are destroyed.
    ~TimedRequest()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        stopped_.notify_one();
        watchdog_.join();
        // If either flag is set, the watchdog has already closed the handle and a second close
        // would hit a dead one. The flags can be read without the lock since the thread has been
        // joined.
        if (!expired_ && !cancelled_)
            WinHttpCloseHandle(h_);
    }
    TimedRequest(const TimedRequest&) = delete;
    TimedRequest& operator=(const TimedRequest&) = delete;

    HINTERNET get() const { return h_; }
    bool expired()
    {
        const std::lock_guard lock(mutex_);
        return expired_;
    }
    bool cancelled()
    {
        const std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    HINTERNET h_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool done_ = false;
    bool expired_ = false;
    bool cancelled_ = false;
    // Declared last on purpose of order: members are initialised in declaration order, and the
    // thread uses the mutex, the condition variable and the flags as soon as it starts.
    std::thread watchdog_;
};

// A request that got no answer, described as libcurl would, with the host for context.
[[noreturn]] void fail(const std::string& host)
{
    // Read before anything else, as building the message strings could change the thread's last
    // error.
    const DWORD error = GetLastError();
    switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
        throw NetworkFailure{"the operation timed out talking to " + host, true, true};
    case ERROR_SUCCESS: // a call that failed without a reason: seen when the peer hangs up
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        throw NetworkFailure{"the connection to " + host + " was reset", true};
    case ERROR_WINHTTP_CANNOT_CONNECT:
        throw NetworkFailure{"could not connect to " + host, false};
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        throw NetworkFailure{"could not resolve host " + host, false};
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        throw NetworkFailure{"the certificate of " + host + " could not be verified", false};
    default:
        throw NetworkFailure{"WinHTTP error " + std::to_string(error) + " talking to " + host,
                             false};
    }
}

// WinHTTP takes its timeouts as int milliseconds, so a duration has to stay below 2^31 ms, about
// 24.8 days.
int ms(std::chrono::milliseconds d)
{
    return static_cast<int>(d.count());
}

// WinHTTP's limit for each send and receive (0: none): the idle limit where one is set, as
// nothing then came for that long, else the whole request's.
std::chrono::milliseconds step_timeout(const HttpSettings& settings)
{
    return settings.idle_timeout.count() > 0 ? settings.idle_timeout : settings.total_timeout;
}

// Returns the header's text, or an empty string when it is absent or cannot be read. The first
// query passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER, which is how the
// size is learnt; another error means there is nothing to fetch.
std::wstring header(HINTERNET request, DWORD query,
                    const wchar_t* name = WINHTTP_HEADER_NAME_BY_INDEX)
{
    DWORD size = 0;
    WinHttpQueryHeaders(request, query, name, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return {};
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, query, name, value.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    // Sizes are in bytes, and only the first one includes the terminator. For "120" the first
    // query asks for 8 bytes, so 4 characters are allocated; the second reports 6, and the resize
    // to 3 drops the terminating zero.
    value.resize(size / sizeof(wchar_t));
    return value;
}

} // namespace

bool https_available()
{
    // The probe runs once per process, on the first call, and its result is kept; initialisation
    // of a local static is thread-safe.
    static const bool available = [] {
        HINTERNET session = WinHttpOpen(USER_AGENT, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (session == nullptr)
            return false;
        WinHttpCloseHandle(session);
        return true;
    }();
    return available;
}

// Throws when no session can be opened. The handle is stored last, and a constructor that throws
// runs no destructor, so the destructor meets a valid handle.
HttpSession::HttpSession(HttpSettings settings) : handle_(nullptr), settings_(settings)
{
    // The system's proxy settings, as a browser has them.
    HINTERNET session = WinHttpOpen(USER_AGENT, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    // Automatic proxy detection is not offered by older Windows releases; there the open fails and
    // the default proxy mode is tried.
    if (session == nullptr)
        session = WinHttpOpen(USER_AGENT, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr)
        throw NetworkFailure{"could not initialise WinHTTP", false};
    // The four values are for resolving, connecting, sending and receiving, so connect_timeout
    // applies to the name lookup and to the connection separately.
    WinHttpSetTimeouts(session, ms(settings_.connect_timeout), ms(settings_.connect_timeout),
                       ms(step_timeout(settings_)), ms(step_timeout(settings_)));
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
    WinHttpSetOption(session, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
    handle_ = session;
}

HttpSession::~HttpSession()
{
    WinHttpCloseHandle(static_cast<HINTERNET>(handle_));
}

namespace {

// Where a URL points, as WinHTTP takes it.
struct Endpoint
{
    std::wstring server;
    std::wstring path; // with the query
    INTERNET_PORT port = 0;
    bool secure = false;
};

// Splits a URL for WinHttpConnect and WinHttpOpenRequest. A URL with host h, port 8443, path /a
// and query ?b=1 gives server "h", path "/a?b=1" and port 8443; without a port the scheme's
// default is filled in. `host` serves the error message only.
Endpoint endpoint_of(const std::string& url, const std::string& host)
{
    const std::wstring wide_url = widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for a pointer into the input instead of a copy. The
    // parts thus refer to wide_url, are not terminated, and must be copied out by length before
    // this function returns.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts))
        throw NetworkFailure{"malformed URL for " + host, false};
    return {std::wstring(parts.lpszHostName, parts.dwHostNameLength),
            std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength),
            parts.nPort, parts.nScheme == INTERNET_SCHEME_HTTPS};
}

// Must run before the request is sent, since these options shape the sending. Set on the request
// handle, they override what it inherited from the session.
void configure(HINTERNET request, const HttpSettings& settings, const HttpRequest& r)
{
    // Redirects are answers of their own: a redirect to a block page must be seen.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    WinHttpSetTimeouts(request, ms(settings.connect_timeout), ms(settings.connect_timeout),
                       ms(step_timeout(settings)), ms(step_timeout(settings)));
    if (must_bypass_proxy(r)) {
        // A key over plain http goes to this machine only, never by way of a proxy.
        WINHTTP_PROXY_INFO none{WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr};
        WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &none, sizeof none);
    }
}

// One CRLF-ended line per header, with a Content-Type only when there is a body. The result is
// empty for a request with neither. Header values are joined unchecked, as request has refused
// control characters in them beforehand.
std::wstring header_block(const HttpRequest& r)
{
    std::string lines;
    if (!r.body.empty())
        lines += "Content-Type: " + r.content_type + "\r\n";
    for (const auto& [name, value] : r.headers)
        lines += name + ": " + value + "\r\n";
    return widen(lines);
}

// The status and the headers this client reads: when to ask again, where a redirect goes.
void read_head(HINTERNET request, HttpResponse& response)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    response.status = static_cast<long>(status);
    const std::wstring retry_after = header(request, WINHTTP_QUERY_CUSTOM, L"Retry-After");
    // Accepts plain seconds of up to six digits, so "120" gives 120 s and stol cannot overflow.
    // The date form of Retry-After fails the digit test and is passed over.
    if (!retry_after.empty() &&
        retry_after.find_first_not_of(L"0123456789") == std::wstring::npos &&
        retry_after.size() < 7)
        response.retry_after = std::chrono::seconds(std::stol(retry_after));
    // OpenAI-compatible servers say when their limits reset ("6m0s") instead.
    for (const wchar_t* name : {L"x-ratelimit-reset-requests", L"x-ratelimit-reset-tokens"}) {
        // Retry-After takes precedence, then the request limit, then the token limit: the loop
        // ends at the first value found. On statuses other than 429 and 503 these headers are not
        // consulted.
        if (response.retry_after || (status != 429 && status != 503))
            break;
        if (const std::wstring reset = header(request, WINHTTP_QUERY_CUSTOM, name);
            !reset.empty() && reset.size() < 32)
            response.retry_after = parse_rate_reset(narrow(reset));
    }
    response.location = narrow(header(request, WINHTTP_QUERY_LOCATION));
}

// The length the server announced for a body sent as it is; 0 when it announced none.
std::size_t announced_length(HINTERNET request)
{
    const std::wstring length = header(request, WINHTTP_QUERY_CONTENT_LENGTH);
    const bool encoded = !header(request, WINHTTP_QUERY_CONTENT_ENCODING).empty();
    return !encoded && !length.empty() && length.size() < 12 &&
                   length.find_first_not_of(L"0123456789") == std::wstring::npos
               ? static_cast<std::size_t>(std::stoull(length))
               : 0;
}

// Reads the body into `response`; `failed` throws the request's failure.
void read_body(HINTERNET request, HttpResponse& response, std::size_t max_bytes,
               const std::function<void()>& failed)
{
    // A body cut short is a dropped connection, whether or not WinHTTP says so.
    const std::size_t expected_length = announced_length(request);
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available))
            failed();
        if (available == 0) {
            if (response.body.size() < expected_length) {
                // WinHTTP reported a normal end, so the error code is supplied here for fail to
                // describe a reset connection.
                SetLastError(ERROR_WINHTTP_CONNECTION_ERROR);
                failed();
            }
            return;
        }
        // Checked before the chunk is read, so the body does not grow past the limit. With a limit
        // of 100 and 60 bytes held, 40 more are accepted and 41 are not. This is a normal return:
        // the caller sees an empty body and too_large.
        if (response.body.size() + available > max_bytes) {
            response.body.clear();
            response.too_large = true;
            return;
        }
        const std::size_t old = response.body.size();
        response.body.resize(old + available);
        DWORD read = 0;
        if (!WinHttpReadData(request, response.body.data() + old, available, &read))
            failed();
        // A read may deliver fewer bytes than were announced as available; the unused tail is cut
        // so that no zero bytes stay in the body.
        response.body.resize(old + read);
    }
}

} // namespace

HttpResponse HttpSession::request(const HttpRequest& r)
{
    const std::string host = host_of(r.url);
    for (const auto& h : r.headers) {
        if (!header_value_sendable(h.second))
            throw NetworkFailure{
                "a header for " + host + " holds a control character; nothing was sent", false};
    }
    const Endpoint to = endpoint_of(r.url, host);
    // Declared before the request so that it is destroyed after it: the request handle is closed
    // first, then its connection.
    const Handle connection(
        WinHttpConnect(static_cast<HINTERNET>(handle_), to.server.c_str(), to.port, 0));
    if (connection.get() == nullptr)
        fail(host);
    HINTERNET opened = WinHttpOpenRequest(
        connection.get(), r.body.empty() ? L"GET" : L"POST", to.path.c_str(), nullptr,
        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, to.secure ? WINHTTP_FLAG_SECURE : 0);
    if (opened == nullptr)
        fail(host);
    // The total limit counts from here and covers sending, waiting and reading the body. A return
    // or a throw below ends the watchdog through the destructor.
    TimedRequest request(opened, settings_.total_timeout, settings_.cancelled);
    // A handle closed by the watchdog makes the pending call fail with an error that hides the
    // cause, so the flags are asked first. A stop gets its own message, and an expiry is reported
    // as a timeout.
    const auto failed = [&] {
        if (request.cancelled())
            throw NetworkFailure{"the request to " + host + " was abandoned: the run was stopped",
                                 false};
        if (request.expired())
            SetLastError(ERROR_WINHTTP_TIMEOUT);
        fail(host);
    };
    configure(request.get(), settings_, r);
    const std::wstring wide_headers = header_block(r);
    const wchar_t* headers =
        wide_headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : wide_headers.c_str();
    const auto body_size = static_cast<DWORD>(r.body.size());
    // The length of -1 tells WinHTTP that the headers are zero-terminated. The body goes out whole
    // in this call, hence the same size for the data and for the total.
    if (!WinHttpSendRequest(request.get(), headers, static_cast<DWORD>(-1),
                            const_cast<char*>(r.body.data()), body_size, body_size, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        failed();
    HttpResponse response;
    read_head(request.get(), response);
    read_body(request.get(), response, settings_.max_body_bytes, failed);
    return response;
}

} // namespace translation_client
