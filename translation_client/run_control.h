#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace translation_client {

// The run was stopped by the person who started it. Not an Error: nothing catches it on the way
// but the run's own end.
class Stopped : public std::runtime_error
{
public:
    Stopped() : std::runtime_error("the run was stopped") {}
};

// The time a run's waits and requests see, and the stop that cuts them short: the clock and the
// sleeper are virtual so that tests of hour-long schedules run in milliseconds.
class RunControl
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~RunControl() = default;

    // The control of the running program, shared by its clients and its run.
    static std::shared_ptr<RunControl> process()
    {
        static const auto control = std::make_shared<RunControl>();
        return control;
    }

    virtual Clock::time_point now() { return Clock::now(); }

    // Sleeps `d`; false, at once, when a stop is asked for first.
    virtual bool sleep_for(Clock::duration d)
    {
        std::unique_lock lock(mutex_);
        const auto until = Clock::now() + d;
        // In short steps: a stop from a signal handler cannot notify, only set the flag.
        while (!stop_requested()) {
            const auto left = until - Clock::now();
            if (left <= Clock::duration::zero())
                return true;
            woken_.wait_for(lock, std::min<Clock::duration>(left, std::chrono::milliseconds(100)));
        }
        return false;
    }

    // Asks the run under way to stop; from any thread.
    void request_stop()
    {
        stop_ = true;
        const std::lock_guard lock(mutex_);
        woken_.notify_all();
    }
    // As request_stop, safe in a signal handler: sleeps see it within a tenth of a second.
    void request_stop_from_signal() noexcept { stop_ = true; }
    // Before a new run.
    void reset() { stop_ = false; }
    [[nodiscard]] bool stop_requested() const { return stop_.load(); }
    // Throws Stopped once a stop was asked for.
    void check() const
    {
        if (stop_requested())
            throw Stopped();
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable woken_;
};

} // namespace translation_client
