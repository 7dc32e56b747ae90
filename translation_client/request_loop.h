#pragma once

#include "translation_client/answer_cache.h"
#include "translation_client/http/http.h"
#include "translation_client/run_control.h"
#include "translation_client/service_gate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace translation_client {

// What one service's answers mean beyond the rules every service shares.
struct AnswerRules
{
    // Called with every answer before its status is weighed: throws what ends the request at
    // once (a block page, a refused key).
    std::function<void(const HttpResponse&)> inspect;
    // Whether a refused answer refused the request's size; may learn a limit from it.
    std::function<bool(const HttpResponse&)> too_large;
    // An answer was used.
    std::function<void()> on_used;
};

// A Retry-After as a wait, at most `longest`: any number a server sends converts without
// overflow.
[[nodiscard]] Millis retry_after_wait(std::chrono::seconds retry_after, Millis longest);

// The HTTP settings, with requests abandoned once the run is stopped.
[[nodiscard]] HttpSettings cancellable(HttpSettings http,
                                       const std::shared_ptr<RunControl>& control);

// One request carrying `texts`, under the process's gate (one request at a time, its pauses,
// cooldowns and breaker): retried after `retry_delays` when the service is busy, an unusable
// answer asked for once more; no answer at all fails at once (FailureKind::Connection); a 200
// answer goes to `use`, whose Error makes the request a failed one. Throws Failure (its kind says
// how to go on), ServiceUnavailable when no text can get through, or Stopped.
void send_with_retries(ServiceGate& gate, RunControl& control,
                       const std::vector<Millis>& retry_delays, std::size_t max_body_bytes,
                       const std::string& host, const Texts& texts,
                       const std::function<HttpResponse()>& perform, const AnswerRules& rules,
                       const std::function<void(const std::string&)>& use);

} // namespace translation_client
