#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// One request as the keyed fake saw it.
struct KeyedRequest
{
    std::string method;
    std::string target;                                       // path and query, as sent
    std::vector<std::pair<std::string, std::string>> headers; // as sent
    std::string body;
    std::vector<std::string> texts; // the texts a translate request carried
};

// A loopback stand-in for the three keyed services at once, written from their public API
// documentation: Cloud Translation v2 (/language/translate/v2...), DeepL (/v2/translate,
// /v2/languages, /v2/usage) and LibreTranslate (/translate, /languages, /frontend/settings).
// Each translates as the web fake does ("[vi] Hello"), its language codes mapped back to the
// catalogue's ("VI", "ZH-HANS", "zh-Hans" -> "vi", "zh-CN").
class FakeKeyedService
{
public:
    explicit FakeKeyedService(std::string key);
    ~FakeKeyedService();
    FakeKeyedService(const FakeKeyedService&) = delete;
    FakeKeyedService& operator=(const FakeKeyedService&) = delete;

    // "http://127.0.0.1:{port}"
    [[nodiscard]] std::string base_url() const;

    // The next `count` translate requests answer `status` (with Retry-After when `retry_after`
    // is above 0).
    void fail_next(int status, int count = 1, int retry_after = 0);
    // Every translate request carrying this text answers `status` (DROP: the connection drops
    // in the middle of the answer).
    void set_poison_text(std::string text, int status = 500);
    static constexpr int DROP = -1;
    // Every request, whatever its path, answers 429: a service that pushes back for a while.
    void set_busy(bool on);
    // Stops listening (every connection refused, as a lost network) or listens again.
    void set_refusing(bool on);
    // Every request is answered only after this long.
    void set_latency(std::chrono::milliseconds latency);
    // A request that arrives while `n` are already under way answers 429 (0: no such limit).
    void set_at_once_limit(int n);
    // The most requests under way at once so far, and the 429s the limit gave.
    [[nodiscard]] int most_at_once() const;
    [[nodiscard]] int too_many_given() const;
    // DeepL: 456 on every translate request from now on; /v2/usage reports `used` of `limit`.
    void set_quota(unsigned long long used, unsigned long long limit, bool used_up = false);
    // LibreTranslate: the limit /frontend/settings advertises, and the one it keeps to (a 400
    // that states it above that); 0: none.
    void set_libre_limits(std::size_t advertised, std::size_t actual);
    // LibreTranslate: whether a key is asked for (403 without the right one).
    void set_libre_needs_key(bool on);

    [[nodiscard]] std::vector<KeyedRequest> requests() const;
    void clear_requests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace test_support
