#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace translation_client {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// How the whole process paces itself against the service.
struct GatePolicy
{
    std::vector<Millis> cooldown_steps{Millis(1000), Millis(3000), Millis(7000)}; // after 429s
    Millis gap_after_error{500};                    // between requests after any error
    Millis block_duration{std::chrono::minutes(5)}; // block page: fail fast this long
    Millis failure_hold{std::chrono::seconds(20)};  // retries exhausted: fail fast this long
    Millis max_retry_after{10'000};                 // cap on a Retry-After header
};

enum class BatchWay
{
    Unknown,
    Multi, // translate_a/t with one q per text
    Lines, // the texts joined by line feeds into one translate_a/single request
};

// State shared by every client of the process: one request at a time, the cooldown after
// 429s, the closed gate after a block page, which batch way works and whether client=gtx is
// blocked. The timing members are used under `lock()`.
class ServiceGate
{
public:
    explicit ServiceGate(GatePolicy policy = {}) : policy_(std::move(policy)) {}

    // The gate of the running program.
    static std::shared_ptr<ServiceGate> process();

    [[nodiscard]] std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    const GatePolicy& policy() const { return policy_; }

    // The description to fail with at once, while the gate is closed.
    [[nodiscard]] std::optional<std::string> closed_reason(Clock::time_point now) const;
    // How long to wait before the next request may go out.
    [[nodiscard]] Clock::duration wait_before_request(Clock::time_point now) const;

    void on_success();
    void on_error(Clock::time_point now);
    // A 429 or 5xx: escalate the cooldown (429 only) and honour Retry-After; returns the wait.
    Millis on_throttled(Clock::time_point now, bool too_many_requests,
                        std::optional<Millis> retry_after, Millis scheduled);
    void close_for_block(Clock::time_point now, const std::string& description);
    void close_for_failures(Clock::time_point now, const std::string& description);

    std::atomic<BatchWay> batch_way{BatchWay::Unknown};
    std::atomic<bool> gtx_blocked{false}; // use the dict-chrome-ex client from now on

private:
    GatePolicy policy_;
    std::mutex mutex_;
    Clock::time_point next_request_at_{};
    Clock::time_point closed_until_{};
    std::string closed_reason_;
    std::size_t strikes_ = 0;
};

} // namespace translation_client
