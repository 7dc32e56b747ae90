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

namespace {

// One request's way through the gate: its turn, its flight, its retries, and what its failure
// means.
class RequestLoop
{
public:
    RequestLoop(ServiceGate& gate, RunControl& control, const std::vector<Millis>& retry_delays,
                std::size_t max_body_bytes, const std::string& host, const Texts& texts,
                const std::function<HttpResponse()>& perform, const AnswerRules& rules,
                const std::function<void(const std::string&)>& use)
        : gate_(gate), control_(control), retry_delays_(retry_delays),
          max_body_bytes_(max_body_bytes), host_(host), texts_(texts), perform_(perform),
          rules_(rules), use_(use), held_(gate.lock()), concurrent_(gate.concurrent())
    {}

    void run()
    {
        std::string last_error;
        FailureKind last_kind = FailureKind::Busy;
        for (std::size_t attempt = 0;; ++attempt) {
            const HttpResponse response = fly();
            if (rules_.inspect)
                rules_.inspect(response);
            if (response.too_large) {
                gate_.on_error(now());
                give_up("unexpected answer from the service: larger than " +
                            std::to_string(max_body_bytes_) + " bytes from " + host_,
                        FailureKind::Unexpected, false);
            }
            if (response.status == 200) {
                if (answered(response))
                    return;
                continue;
            }
            gate_.on_error(now());
            const long status = response.status;
            last_error = "HTTP " + std::to_string(status) + " from " + host_;
            if (rules_.too_large && rules_.too_large(response))
                throw Failure(last_error, FailureKind::TooLarge);
            // A busy service is waited for. A server error is tried again at once when it is
            // one text's; a request of several texts goes in halves instead, which finds a text
            // that causes it.
            const bool busy = status == 429 || status == 503 ||
                              (status >= 500 && response.retry_after.has_value());
            const bool server_error = status == 500 || status == 502 || status == 504;
            if (!busy && !server_error)
                give_up(last_error, FailureKind::Refused, false);
            last_kind = busy ? FailureKind::Busy : FailureKind::ServerError;
            if (attempt >= retry_delays_.size() || (!busy && texts_.size() > 1))
                break;
            back_off(response, busy, attempt);
        }
        // Retries ran out. A service still busy after them is busy for every text: the run's
        // patience decides, rather than each text keeping its source until the breaker opens.
        if (last_kind == FailureKind::Busy)
            throw ServiceUnavailable(last_error, Unreachable::Busy);
        give_up(last_error, last_kind, false);
    }

private:
    [[nodiscard]] Clock::time_point now() const { return control_.now(); }

    // One request at a time in the whole process, unless the gate lets several fly: then the
    // lock is let go while each is under way and while it waits its turn.
    HttpResponse fly()
    {
        control_.check();
        if (auto reason = gate_.closed_reason(now()))
            throw ServiceUnavailable(*reason, gate_.closed_cause());
        if (concurrent_) {
            wait_turn(gate_, held_, control_);
        } else if (!control_.sleep_for(gate_.wait_before_request(now()))) {
            throw Stopped();
        }
        try {
            HttpResponse response;
            if (concurrent_) {
                generation_ = gate_.take_off();
                const Landing landing(held_, gate_);
                held_.unlock();
                response = perform_();
            } else {
                response = perform_();
            }
            gate_.after_request(now());
            return response;
        } catch (const NetworkFailure& failure) {
            gate_.after_request(now());
            control_.check(); // abandoned because the run was stopped
            gate_.on_error(now());
            // Not tried again here: the caller's probe tells a lost network (waited for) from
            // a request that only these texts break (narrowed at once).
            give_up(failure.description,
                    failure.timed_out ? FailureKind::TimedOut : FailureKind::Connection, true);
        }
    }

    // A 200 answer handed to its reader: true when it was used, false to ask once more.
    bool answered(const HttpResponse& response)
    {
        // What the answer says of these texts (misaligned, declined): the service answers, and
        // the same request would get the same answer.
        std::optional<Failure> about_texts;
        std::string unusable;
        try {
            use_(response.body);
            if (rules_.on_used)
                rules_.on_used();
        } catch (const Failure& failure) {
            about_texts = failure;
        } catch (const MisalignedAnswer& misaligned) {
            about_texts = Failure(misaligned.what(), FailureKind::Misaligned);
        } catch (const Error& e) {
            unusable = e.what();
        } catch (const std::exception&) {
            // A reader's own exception (a JSON field of another type) is an answer of another
            // shape, in this program's words.
            unusable = "unexpected answer from " + host_;
        }
        if (about_texts) {
            gate_.on_success(!texts_.empty());
            throw *about_texts;
        }
        if (!unusable.empty()) {
            gate_.on_error(now());
            // One answer garbled on its way is asked for once more before it counts.
            if (!unusable_before_) {
                unusable_before_ = true;
                return false;
            }
            give_up(unusable, FailureKind::Unexpected, false);
        }
        gate_.on_success(!texts_.empty());
        return true;
    }

    void back_off(const HttpResponse& response, bool busy, std::size_t attempt)
    {
        if (response.status == 429)
            gate_.on_too_many(generation_);
        if (!busy)
            return;
        std::optional<Millis> retry_after;
        if (response.retry_after)
            retry_after = retry_after_wait(*response.retry_after, gate_.policy().max_retry_after);
        gate_.on_throttled(now(), response.status == 429, retry_after, retry_delays_[attempt]);
    }

    // A request that failed for good: its texts' failure, unless the service is out of reach.
    [[noreturn]] void give_up(const std::string& description, FailureKind kind,
                              bool connection_level)
    {
        // No answer at all is not yet anyone's fault: the caller asks whether other requests
        // get through before it blames these texts or the network.
        if (connection_level)
            throw Failure(description, kind);
        std::vector<std::size_t> keys;
        keys.reserve(texts_.size());
        for (const auto& t : texts_)
            keys.push_back(std::hash<std::string>{}(t));
        if (!texts_.empty() && gate_.on_request_failed(now(), keys, description, false))
            throw ServiceUnavailable(description);
        throw Failure(description, kind);
    }

    ServiceGate& gate_;
    RunControl& control_;
    const std::vector<Millis>& retry_delays_;
    std::size_t max_body_bytes_;
    const std::string& host_;
    const Texts& texts_;
    const std::function<HttpResponse()>& perform_;
    const AnswerRules& rules_;
    const std::function<void(const std::string&)>& use_;
    std::unique_lock<std::mutex> held_;
    bool concurrent_;
    std::size_t generation_ = 0; // of the in-flight limit the request went under
    bool unusable_before_ = false;
};

} // namespace

void send_with_retries(ServiceGate& gate, RunControl& control,
                       const std::vector<Millis>& retry_delays, std::size_t max_body_bytes,
                       const std::string& host, const Texts& texts,
                       const std::function<HttpResponse()>& perform, const AnswerRules& rules,
                       const std::function<void(const std::string&)>& use)
{
    RequestLoop(gate, control, retry_delays, max_body_bytes, host, texts, perform, rules, use)
        .run();
}

} // namespace translation_client
