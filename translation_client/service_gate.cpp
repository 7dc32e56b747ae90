/*
 * Keeps the pacing and circuit-breaker state that clients of a service share: when the next
 * request may start, whether the gate is closed and why, how many requests may fly at once, and
 * what request size the service takes. A caller holds the gate's lock, checks for a closed gate
 * and a due wait, sends, then reports the outcome, which moves the state the next caller reads.
 * These methods do not take the lock themselves. The size limits and the multi-form deadline are
 * atomics.
 */
#include "translation_client/service_gate.h"

#include <algorithm>
#include <map>

namespace translation_client {

std::shared_ptr<ServiceGate> ServiceGate::process()
{
    static const auto gate = std::make_shared<ServiceGate>();
    return gate;
}

std::optional<std::string> ServiceGate::closed_reason(Clock::time_point now) const
{
    if (now < closed_until_)
        return closed_reason_;
    return std::nullopt;
}

Clock::duration ServiceGate::wait_before_request(Clock::time_point now) const
{
    return next_request_at_ > now ? next_request_at_ - now : Clock::duration::zero();
}

void ServiceGate::after_request(Clock::time_point now)
{
    next_request_at_ = std::max(next_request_at_, now + policy_.request_gap);
}

void ServiceGate::on_too_large(std::size_t chars)
{
    // Zero means no refusal yet. A failed exchange reloads `seen`, so the loop ends once another
    // thread has stored a size that is no larger.
    std::size_t seen = refused_chars_.load();
    while ((seen == 0 || chars < seen) && !refused_chars_.compare_exchange_weak(seen, chars)) {
    }
}

bool ServiceGate::on_size_accepted(std::size_t chars)
{
    const std::size_t refused = refused_chars_.load();
    if (refused == 0 || chars >= refused)
        return false;
    const std::size_t cap = learned_char_cap_.load();
    if (cap != 0 && cap <= chars)
        return false;
    learned_char_cap_ = chars;
    return !cap_announced_.exchange(true);
}

bool ServiceGate::on_limit_stated(std::size_t chars)
{
    std::size_t cap = learned_char_cap_.load();
    while (cap == 0 || chars < cap) {
        if (learned_char_cap_.compare_exchange_weak(cap, chars))
            return true;
    }
    return false;
}

void ServiceGate::set_parallel(std::size_t n)
{
    // Zero would leave no free slot and block every request, so it counts as 1.
    n = std::max<std::size_t>(n, 1);
    // What the service taught the last file holds for the next: 429s again at its start would
    // teach nothing new.
    if (n == parallel_)
        return;
    parallel_ = n;
    in_flight_limit_ = parallel_;
    answered_in_a_row_ = 0;
    slot_freed_.notify_all();
}

void ServiceGate::wait_for_slot(std::unique_lock<std::mutex>& held, Millis at_most)
{
    // A timeout returns just as a freed slot does, so the caller must check slot_free() again.
    slot_freed_.wait_for(held, at_most, [this] { return slot_free(); });
}

std::size_t ServiceGate::take_off()
{
    ++in_flight_;
    return limit_generation_;
}

void ServiceGate::land()
{
    // The count is unsigned: a decrement at zero would wrap and leave no slot free.
    if (in_flight_ > 0)
        --in_flight_;
    slot_freed_.notify_all();
}

void ServiceGate::on_too_many(std::size_t generation)
{
    ++too_many_seen_;
    answered_in_a_row_ = 0;
    // The requests that went out together learn the same thing: one halving for them all.
    if (generation != limit_generation_)
        return;
    ++limit_generation_;
    in_flight_limit_ = std::max<std::size_t>(in_flight_limit_ / 2, 1);
}

bool ServiceGate::on_no_answer(Clock::time_point now, const std::string& description)
{
    if (++no_answer_in_a_row_ < policy_.breaker_threshold)
        return false;
    no_answer_in_a_row_ = 0;
    // A longer hold already running is kept.
    closed_until_ = std::max(closed_until_, now + policy_.breaker_hold);
    closed_reason_ = description;
    closed_cause_ = Unreachable::Busy;
    return true;
}

void ServiceGate::on_success(bool about_texts)
{
    // A probe's success must not reset this count, or probes passing between timeouts would keep
    // it from ever reaching the threshold.
    if (about_texts)
        no_answer_in_a_row_ = 0;
    if (++answered_in_a_row_ >= 20 && in_flight_limit_ < parallel_) {
        ++in_flight_limit_;
        answered_in_a_row_ = 0;
        slot_freed_.notify_all();
    }
    cooldown_strikes_ = 0;
    suspects_.clear();
    unexplained_failures_ = 0;
}

void ServiceGate::on_error(Clock::time_point now)
{
    next_request_at_ = std::max(next_request_at_, now + policy_.gap_after_error);
}

Millis ServiceGate::on_throttled(Clock::time_point now, bool too_many_requests,
                                 std::optional<Millis> retry_after, Millis scheduled)
{
    // The longest demand wins: a schedule of 1 s, a cooldown step of 5 s and a Retry-After of 60 s
    // capped at 20 s give 20 s, if the gap after an error is shorter. Strikes past the last step
    // stay on it.
    Millis wait = scheduled;
    if (too_many_requests && !policy_.cooldown_steps.empty()) {
        const std::size_t step = std::min(cooldown_strikes_, policy_.cooldown_steps.size() - 1);
        wait = std::max(wait, policy_.cooldown_steps[step]);
        ++cooldown_strikes_;
    }
    if (retry_after)
        wait = std::max(wait, std::min(*retry_after, policy_.max_retry_after));
    wait = std::max(wait, policy_.gap_after_error);
    next_request_at_ = std::max(next_request_at_, now + wait);
    return wait;
}

void ServiceGate::close_for_block(Clock::time_point now, const std::string& description)
{
    closed_until_ = now + policy_.block_duration;
    closed_reason_ = description;
    closed_cause_ = Unreachable::Blocked;
}

bool ServiceGate::on_request_failed(Clock::time_point now,
                                    const std::vector<std::size_t>& text_keys,
                                    const std::string& description, bool connection_level)
{
    // With a threshold of 3, failures carrying {1,2}, {2,3} and {2} count once, since text 2
    // explains the later ones; {1}, {2} and {3} count three times and close the gate.
    std::set<std::size_t> shared;
    for (const std::size_t key : text_keys) {
        if (suspects_.contains(key))
            shared.insert(key);
    }
    if (shared.empty()) {
        // Evidence against the service: no text already under suspicion explains this failure.
        ++unexplained_failures_;
        suspects_.insert(text_keys.begin(), text_keys.end());
    } else {
        suspects_ = std::move(shared); // the search narrows to the texts both failures hold
    }
    if (!connection_level && unexplained_failures_ < policy_.breaker_threshold)
        return false;
    suspects_.clear();
    unexplained_failures_ = 0;
    closed_until_ = std::max(closed_until_, now + policy_.breaker_hold);
    closed_reason_ = description;
    closed_cause_ = connection_level ? Unreachable::Network : Unreachable::Busy;
    return true;
}

bool ServiceGate::multi_form_allowed(Clock::time_point now) const
{
    // The initial deadline is the clock's minimum, so the form is allowed until first refused.
    return now.time_since_epoch().count() >= multi_refused_until_.load();
}

void ServiceGate::refuse_multi_form(Clock::time_point now)
{
    multi_refused_until_ = (now + policy_.multi_retry_after).time_since_epoch().count();
}

std::shared_ptr<ServiceGate> shared_gate(EngineId id)
{
    static std::mutex mutex;
    static std::map<EngineId, std::shared_ptr<ServiceGate>> gates;
    const std::lock_guard lock(mutex);
    // Indexing inserts a null pointer for a new id; the lock keeps two threads from each building
    // a gate for it.
    auto& gate = gates[id];
    if (!gate) {
        GatePolicy policy;
        policy.request_gap = Millis(0);
        gate = std::make_shared<ServiceGate>(policy);
    }
    return gate;
}

} // namespace translation_client
