#pragma once

#include <chrono>
#include <vector>

// Every wait of the program in one place: what a request, a busy service, a block and a lost
// network cost at most.
namespace translation_client::schedules {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// From the end of any request to the start of the next, and after an error.
inline constexpr Millis REQUEST_GAP = 200ms;
inline constexpr Millis GAP_AFTER_ERROR = 500ms;
// The block page: every request fails at once this long (a probe after a wait goes through).
inline constexpr Millis BLOCK_HOLD = 5min;
// The breaker, open after failures with no text in common: every request fails this long.
inline constexpr Millis BREAKER_HOLD = 20s;
// The longest Retry-After honoured, and how long the refused multi-text form is set aside.
inline constexpr Millis MAX_RETRY_AFTER = 10s;
inline constexpr Millis MULTI_FORM_ASIDE = 5min;
// A request that failed on its way or with a busy answer is sent again after these.
inline const std::vector<Millis> RETRY_DELAYS{1s, 3s, 7s};
// Repeated 429s slow every following request by these.
inline const std::vector<Millis> COOLDOWN_STEPS{1s, 3s, 7s};
// With --on-block wait: a blocked run waits these, one after another, trying once after each.
inline const std::vector<Millis> BLOCK_WAITS{5min, 15min, 30min, 60min, 60min, 60min};
// A lost network (no connection to the service at all) is waited for these, whatever the
// choice on a block.
inline const std::vector<Millis> NETWORK_WAITS{10s, 30s, 1min, 2min, 5min};

} // namespace translation_client::schedules
