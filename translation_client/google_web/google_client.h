#pragma once

#include "translation_client/availability.h"
#include "translation_client/client.h"
#include "translation_client/http/http.h"
#include "translation_client/http/requests.h"
#include "translation_client/run_control.h"
#include "translation_client/schedules.h"
#include "translation_client/service_client.h"
#include "translation_client/service_gate.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace translation_client {

inline constexpr const char* BLOCKED_DESCRIPTION =
    "the service has temporarily blocked requests from this network (unusual traffic); "
    "try again later";

// The core's settings (no gate: the process's one for this service; one request at a time),
// with the service's hosts and limits.
struct ClientOptions : CoreSettings
{
    std::string base_url = "https://translate.googleapis.com";
    std::string fallback_base_url = "https://clients5.google.com"; // the dict-chrome-ex client
    RequestLimits limits;
    std::size_t max_get_url_bytes = 2000; // longer single requests go as POST
};

// Defaults, with VELMORO_TRANSLATE_URL (when set and not empty) replacing every host.
[[nodiscard]] ClientOptions options_from_environment();

// The client for Google's web translation. A batch goes out in as few requests as the size
// limits allow: translate_a/t with one q per text, or the texts joined by line feeds into one
// translate_a/single request when the first way is refused or its answer is unusable; the
// joined answer is mapped back line by line through the source text of each segment. Blank
// texts are answered as themselves. A busy answer is tried again after the retry delays; a
// request that gets no answer at all is weighed by a probe (see ServiceClient). A text the
// service keeps refusing (or answers with an empty translation) fails with Error and is not
// sent again by this client; the batch that held it answers its other texts to later calls.
// ServiceUnavailable means no text can get through.
class GoogleClient final : public ServiceClient
{
public:
    GoogleClient(std::string source, std::string target, ClientOptions options);

protected:
    [[nodiscard]] std::size_t engine_char_limit() const override;
    [[nodiscard]] std::size_t chars_of(const Texts& chunk) const override;
    [[nodiscard]] std::vector<Texts> pack(const Texts& texts,
                                          std::size_t char_limit) const override;
    [[nodiscard]] std::size_t piece_chars(std::size_t char_limit) const override;
    [[nodiscard]] std::size_t count_requests(const Texts& texts,
                                             std::size_t char_limit) const override;
    Results send_chunk(const Texts& chunk) override;
    void send_probe() override;

private:
    // gtx's multi-text form or its joined lines, then dict-chrome-ex once gtx is blocked.
    Results send_either_way(const Texts& chunk);
    // The three ways; a failure one text may explain is thrown for the core to narrow.
    Results translate_chunk_gtx(const Texts& chunk);
    Results translate_lines(const Texts& chunk);
    Results translate_dict(const Texts& chunk);
    [[nodiscard]] bool multi_form_unusable(const Texts& chunk) const;
    std::string translate_single_gtx(const std::string& text);
    void send_single_gtx(const std::string& text, const Texts& texts,
                         const std::function<void(const std::string&)>& use);
    // Sends one request carrying `texts` (with retries) and hands a 200 answer to `use`, whose
    // Error makes the request a failed one.
    void send(const std::string& url, const std::string& form_body, const Texts& texts,
              const std::function<void(const std::string&)>& use);

    std::string source_;
    std::string target_;
    ClientOptions options_;
    // Texts the multi-text form answered unusably: they go the joined way. send_chunk may run
    // on a worker and on the run's thread at once.
    mutable std::mutex joined_only_mutex_;
    std::unordered_set<std::string> joined_only_;
};

} // namespace translation_client
