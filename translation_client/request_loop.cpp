// One request to a service: the process-wide gate, retries and what a failure means.
#include "translation_client/request_loop.h"

#include "translation_client/answers.h"
#include "translation_client/failure.h"

#include <optional>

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

namespace {

// A request of a concurrent gate has come back, answered or not: the lock again, and its slot
// free.
class Landing
{
public:
    Landing(std::unique_lock<std::mutex>& held, ServiceGate& gate) : held_(held), gate_(gate) {}
    Landing(const Landing&) = delete;
    Landing& operator=(const Landing&) = delete;
    ~Landing()
    {
        held_.lock();
        gate_.land();
    }

private:
    std::unique_lock<std::mutex>& held_;
    ServiceGate& gate_;
};

// Until the gate's pause is over and a slot is free, the lock let go meanwhile; a closed gate
// or a stop ends the wait.
void wait_turn(ServiceGate& gate, std::unique_lock<std::mutex>& held, RunControl& control)
{
    for (;;) {
        if (auto reason = gate.closed_reason(control.now()))
            throw ServiceUnavailable(*reason, gate.closed_cause());
        if (const auto pause = gate.wait_before_request(control.now());
            pause > Clock::duration::zero()) {
            held.unlock();
            const bool awake = control.sleep_for(pause);
            held.lock();
            if (!awake)
                throw Stopped();
            continue;
        }
        if (gate.slot_free())
            return;
        gate.wait_for_slot(held, Millis(20));
        control.check();
    }
}

} // namespace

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
    // One request at a time in the whole process, unless the gate lets several fly: then the
    // lock is let go while each is under way and while it waits its turn.
    auto held = gate.lock();
    const bool concurrent = gate.concurrent();
    std::size_t generation = 0; // of the in-flight limit the request went under
    // A request that failed for good: its texts' failure, unless the service is out of reach.
    const auto give_up = [&](const std::string& description, FailureKind kind,
                             bool connection_level) {
        // No answer at all is not yet anyone's fault: the caller asks whether other requests
        // get through before it blames these texts or the network.
        if (connection_level)
            throw Failure(description, kind);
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
    FailureKind last_kind = FailureKind::Busy;
    for (std::size_t attempt = 0;; ++attempt) {
        control.check();
        if (auto reason = gate.closed_reason(now()))
            throw ServiceUnavailable(*reason, gate.closed_cause());
        if (concurrent) {
            wait_turn(gate, held, control);
        } else if (!control.sleep_for(gate.wait_before_request(now()))) {
            throw Stopped();
        }

        HttpResponse response;
        try {
            if (concurrent) {
                generation = gate.take_off();
                const Landing landing(held, gate);
                held.unlock();
                response = perform();
            } else {
                response = perform();
            }
            gate.after_request(now());
        } catch (const NetworkFailure& failure) {
            gate.after_request(now());
            control.check(); // abandoned because the run was stopped
            gate.on_error(now());
            // Not tried again here: the caller's probe tells a lost network (waited for) from
            // a request that only these texts break (narrowed at once).
            give_up(failure.description,
                    failure.timed_out ? FailureKind::TimedOut : FailureKind::Connection, true);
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
            // What the answer says of these texts (misaligned, declined): the service answers,
            // and the same request would get the same answer.
            std::optional<Failure> about_texts;
            std::string unusable;
            try {
                use(response.body);
                if (rules.on_used)
                    rules.on_used();
            } catch (const Failure& failure) {
                about_texts = failure;
            } catch (const MisalignedAnswer& misaligned) {
                about_texts = Failure(misaligned.what(), FailureKind::Misaligned);
            } catch (const Error& e) {
                unusable = e.what();
            } catch (const std::exception&) {
                // A reader's own exception (a JSON field of another type) is an answer of
                // another shape, in this program's words.
                unusable = "unexpected answer from " + host;
            }
            if (about_texts) {
                gate.on_success(!texts.empty());
                throw *about_texts;
            }
            if (!unusable.empty()) {
                gate.on_error(now());
                // One answer garbled on its way is asked for once more before it counts.
                if (!unusable_before) {
                    unusable_before = true;
                    continue;
                }
                give_up(unusable, FailureKind::Unexpected, false);
            }
            gate.on_success(!texts.empty());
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
        const bool busy =
            status == 429 || status == 503 || (status >= 500 && response.retry_after.has_value());
        const bool server_error = status == 500 || status == 502 || status == 504;
        if (!busy && !server_error)
            give_up(description, FailureKind::Refused, false);
        last_error = description;
        last_kind = busy ? FailureKind::Busy : FailureKind::ServerError;
        if (attempt >= retry_delays.size() || (!busy && texts.size() > 1))
            break;
        if (status == 429)
            gate.on_too_many(generation);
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
    if (last_kind == FailureKind::Busy)
        throw ServiceUnavailable(last_error, Unreachable::Busy);
    give_up(last_error, last_kind, false);
}

} // namespace translation_client
