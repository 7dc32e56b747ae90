#pragma once

#include "translation_client/client.h"
#include "translation_client/engines.h"
#include "translation_client/schedules.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace translation_client {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// How the whole process paces itself against the service.
struct GatePolicy
{
    std::vector<Millis> cooldown_steps = schedules::COOLDOWN_STEPS; // after 429s
    Millis gap_after_error = schedules::GAP_AFTER_ERROR; // between requests after any error
    Millis request_gap = schedules::REQUEST_GAP;         // from the end of a request to the next
    Millis block_duration = schedules::BLOCK_HOLD;       // block page: fail fast this long
    Millis breaker_hold = schedules::BREAKER_HOLD; // service out of reach: fail fast this long
    std::size_t breaker_threshold = 3; // failures with no text in common open the breaker
    Millis max_retry_after = schedules::MAX_RETRY_AFTER;    // cap on a Retry-After header
    Millis multi_retry_after = schedules::MULTI_FORM_ASIDE; // try the refused multi form again
};

// State shared by every client of the process: one request at a time, the cooldown after
// 429s, the closed gate after a block page or while the service is out of reach, whether the
// multi-text form is refused and whether client=gtx is blocked. The timing members are used
// under `lock()`.
class ServiceGate
{
public:
    explicit ServiceGate(GatePolicy policy = {}) : policy_(std::move(policy)) {}

    // The gate of the running program.
    static std::shared_ptr<ServiceGate> process();

    [[nodiscard]] std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    const GatePolicy& policy() const { return policy_; }

    // The description to fail with at once, while the gate is closed, and why it is closed.
    [[nodiscard]] std::optional<std::string> closed_reason(Clock::time_point now) const;
    [[nodiscard]] Unreachable closed_cause() const { return closed_cause_; }
    // Opens a closed gate: a probe after a wait asks the service itself.
    void reopen() { closed_until_ = {}; }
    // How long to wait before the next request may go out.
    [[nodiscard]] Clock::duration wait_before_request(Clock::time_point now) const;

    // Any request that came back, whatever it said, or failed: the next waits `request_gap`.
    void after_request(Clock::time_point now);
    // A request that was answered: the service is reachable. `about_texts`: the request carried
    // texts (not a probe's), so requests get answers again.
    void on_success(bool about_texts = true);
    void on_error(Clock::time_point now);
    // A 429 or 5xx: escalate the cooldown (429 only) and honour Retry-After; returns the wait.
    Millis on_throttled(Clock::time_point now, bool too_many_requests,
                        std::optional<Millis> retry_after, Millis scheduled);
    void close_for_block(Clock::time_point now, const std::string& description);

    // A request that failed for good, carrying the texts identified by `text_keys`. A failure
    // that shares a text with the failures since the last success is explained by that text
    // (the suspects narrow to the shared ones); the breaker opens (and the gate closes) when
    // `connection_level`, or when `breaker_threshold` failures with no text in common came with
    // no success between them. Returns true when the breaker is open.
    bool on_request_failed(Clock::time_point now, const std::vector<std::size_t>& text_keys,
                           const std::string& description, bool connection_level);

    // A request with texts got nothing back within its time limit, while the service's list
    // still answers. Returns true when that makes `breaker_threshold` in a row with no answer
    // between them: the gate is closed as the breaker closes it.
    bool on_no_answer(Clock::time_point now, const std::string& description);

    // Requests in flight at once. With 1 (the free service always) a request holds the lock
    // from its turn to its answer. With more, the lock is let go while a request is under way,
    // and at most in_flight_limit() go at once: a 429 halves it, down to 1 (once for the
    // requests sent together), and 20 answers in a row grow it by one, up to the number set.
    // Setting another number starts again from it.
    void set_parallel(std::size_t n);
    [[nodiscard]] bool concurrent() const { return parallel_ > 1; }
    [[nodiscard]] std::size_t in_flight_limit() const { return in_flight_limit_; }
    [[nodiscard]] std::size_t in_flight() const { return in_flight_; }
    [[nodiscard]] bool slot_free() const { return in_flight_ < in_flight_limit_; }
    // Waits (letting the lock go) until a slot may be free, or `at_most` has passed.
    void wait_for_slot(std::unique_lock<std::mutex>& held, Millis at_most);
    // A request goes out; returns the generation of the limit it went under.
    std::size_t take_off();
    void land();
    // A 429 for a request sent under `generation`.
    void on_too_many(std::size_t generation);
    // 429s seen by this gate's requests so far.
    [[nodiscard]] std::size_t too_many_seen() const { return too_many_seen_.load(); }

    // Whether to try the multi-text form now; it is refused for a while after a plain refusal.
    [[nodiscard]] bool multi_form_allowed(Clock::time_point now) const;
    void refuse_multi_form(Clock::time_point now);

    std::atomic<bool> gtx_blocked{false}; // use the dict-chrome-ex client from now on

    // The largest request (in characters of text) the service took after refusing a larger one
    // as too large; packing keeps to it for the rest of the process. 0: no such refusal yet.
    [[nodiscard]] std::size_t learned_char_cap() const { return learned_char_cap_.load(); }
    // A request of `chars` was refused as too large.
    void on_too_large(std::size_t chars);
    // A request of `chars` went through; returns true the first time it lowers the cap.
    bool on_size_accepted(std::size_t chars);
    // The service stated its limit: the cap is `chars` from now on (unless already lower);
    // returns true when that lowered it.
    bool on_limit_stated(std::size_t chars);

private:
    GatePolicy policy_;
    std::mutex mutex_;
    Clock::time_point next_request_at_{};
    Clock::time_point closed_until_{};
    std::string closed_reason_;
    Unreachable closed_cause_ = Unreachable::Busy;
    std::size_t cooldown_strikes_ = 0;
    std::set<std::size_t> suspects_; // texts that may explain the failures since the last success
    std::size_t unexplained_failures_ = 0; // failures sharing no text with those before them
    std::size_t no_answer_in_a_row_ = 0;
    std::size_t parallel_ = 1;
    std::size_t in_flight_limit_ = 1;
    std::size_t in_flight_ = 0;
    std::size_t limit_generation_ = 0; // counts the halvings
    std::size_t answered_in_a_row_ = 0;
    std::condition_variable slot_freed_;
    std::atomic<std::size_t> too_many_seen_{0};
    std::atomic<std::size_t> learned_char_cap_{0};
    std::atomic<std::size_t> refused_chars_{0}; // smallest refused size since the cap last fell
    std::atomic<bool> cap_announced_{false};
    std::atomic<Clock::rep> multi_refused_until_{
        Clock::time_point::min().time_since_epoch().count()};
};

// The gate every client of one keyed engine or language model shares in this process: the
// requests in flight, 429s and Retry-After honoured, the breaker; no pause between requests,
// which only the free service asks for.
[[nodiscard]] std::shared_ptr<ServiceGate> shared_gate(EngineId id);

} // namespace translation_client
