#pragma once

#include "translation_client/run_control.h"

#include <functional>
#include <mutex>

namespace test_support {

// A run control whose clock moves only when the run sleeps, by as much as it sleeps: an hour's
// wait passes at once. `on_sleep` hears the time slept so far after every sleep, and may change
// the world (lift a block, ask for a stop).
class VirtualTime final : public translation_client::RunControl
{
public:
    Clock::time_point now() override
    {
        const std::lock_guard lock(mutex_);
        return start_ + slept_;
    }

    bool sleep_for(Clock::duration d) override
    {
        if (stop_requested())
            return false;
        Clock::duration slept;
        {
            const std::lock_guard lock(mutex_);
            slept_ += d;
            slept = slept_;
        }
        if (on_sleep)
            on_sleep(slept);
        return !stop_requested();
    }

    [[nodiscard]] Clock::duration slept()
    {
        const std::lock_guard lock(mutex_);
        return slept_;
    }

    std::function<void(Clock::duration slept)> on_sleep;

private:
    std::mutex mutex_;
    Clock::time_point start_ = Clock::now();
    Clock::duration slept_{};
};

} // namespace test_support
