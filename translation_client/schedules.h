#pragma once

#include <chrono>
#include <vector>

// Every wait of the program in one place: what a request, a busy service, a block and a lost
// network cost at most.
namespace translation_client::schedules {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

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
