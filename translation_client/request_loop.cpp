// One request to a service: the process-wide gate, retries and what a failure means.
#include "translation_client/request_loop.h"

#include "translation_client/answers.h"
#include "translation_client/failure.h"

namespace translation_client {

Millis retry_after_wait(std::chrono::seconds retry_after, Millis longest)
{
    if (retry_after <= std::chrono::seconds::zero())
        return Millis::zero();
    // Compared in seconds first: a huge count of seconds overflows as milliseconds.
    if (retry_after >= std::chrono::ceil<std::chrono::seconds>(longest))
        return longest;
    return std::min<Millis>(retry_after, longest);
}

HttpSettings cancellable(HttpSettings http, const std::shared_ptr<RunControl>& control)
{
    if (!http.cancelled)
        http.cancelled = [control] { return control->stop_requested(); };
    return http;
}

void send_with_retries(ServiceGate& gate, RunControl& control,
                       const std::vector<Millis>& retry_delays, std::size_t max_body_bytes,
                       const std::string& host, const Texts& texts,
                       const std::function<HttpResponse()>& perform, const AnswerRules& rules,
                       const std::function<void(const std::string&)>& use)
{
    const auto now = [&control] { return control.now(); };
    const auto lock = gate.lock(); // one request at a time in the whole process
    // A request that failed for good: its texts' failure, unless the service is out of reach.
    const auto give_up = [&](const std::string& description, FailureKind kind,
                             bool connection_level) {
        // No answer at all is not yet anyone's fault: the caller asks whether other requests
        // get through before it blames these texts or the network.
        if (connection_level)
            throw Failure(description, FailureKind::Connection);
        std::vector<std::size_t> keys;
        keys.reserve(texts.size());
        for (const auto& t : texts)
            keys.push_back(std::hash<std::string>{}(t));
        if (!texts.empty() && gate.on_request_failed(now(), keys, description, false))
            throw ServiceUnavailable(description);
        throw Failure(description, kind);
    };
    bool unusable_before = false;
    std::string last_error;
    FailureKind last_kind = FailureKind::Network;
    for (std::size_t attempt = 0;; ++attempt) {
        control.check();
        if (auto reason = gate.closed_reason(now()))
            throw ServiceUnavailable(*reason, gate.closed_cause());
        if (!control.sleep_for(gate.wait_before_request(now())))
            throw Stopped();

        HttpResponse response;
        try {
            response = perform();
            gate.after_request(now());
        } catch (const NetworkFailure& failure) {
            gate.after_request(now());
            control.check(); // abandoned because the run was stopped
            gate.on_error(now());
            // Not tried again here: the caller's probe tells a lost network (waited for) from
            // a request that only these texts break (narrowed at once).
            give_up(failure.description, FailureKind::Network, true);
        }
        if (rules.inspect)
            rules.inspect(response);
        if (response.too_large) {
            gate.on_error(now());
            give_up("unexpected answer from the service: larger than " +
                        std::to_string(max_body_bytes) + " bytes from " + host,
                    FailureKind::Unexpected, false);
        }
        if (response.status == 200) {
            try {
                use(response.body);
                if (rules.on_used)
                    rules.on_used();
            } catch (const MisalignedAnswer& misaligned) {
                gate.on_success(); // the service answers, only not in step with the texts
                throw Failure(misaligned.what(), FailureKind::Unexpected);
            } catch (const Error& unusable) {
                gate.on_error(now());
                // One answer garbled on its way is asked for once more before it counts.
                if (!unusable_before) {
                    unusable_before = true;
                    continue;
                }
                give_up(unusable.what(), FailureKind::Unexpected, false);
            }
            gate.on_success();
            return;
        }
        gate.on_error(now());

        const long status = response.status;
        const std::string description = "HTTP " + std::to_string(status) + " from " + host;
        if (rules.too_large && rules.too_large(response))
            throw Failure(description, FailureKind::TooLarge);
        // A busy service is waited for. A server error is tried again at once when it is one
        // text's; a request of several texts goes in halves instead, which finds a text that
        // causes it.
        const bool busy = status == 429 || status == 503 || response.retry_after.has_value();
        const bool server_error = status == 500 || status == 502 || status == 504;
        if (!busy && !server_error)
            give_up(description, FailureKind::Refused, false);
        last_error = description;
        last_kind = busy ? FailureKind::Network : FailureKind::ServerError;
        if (attempt >= retry_delays.size() || (!busy && texts.size() > 1))
            break;
        if (busy) {
            std::optional<Millis> retry_after;
            if (response.retry_after)
                retry_after =
                    retry_after_wait(*response.retry_after, gate.policy().max_retry_after);
            gate.on_throttled(now(), status == 429, retry_after, retry_delays[attempt]);
        }
    }
    // Retries ran out. A service still busy after them is busy for every text: the run's
    // patience decides, rather than each text keeping its source until the breaker opens.
    if (last_kind == FailureKind::Network)
        throw ServiceUnavailable(last_error, Unreachable::Busy);
    give_up(last_error, last_kind, false);
}

} // namespace translation_client
