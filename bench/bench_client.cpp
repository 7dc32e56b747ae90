// The texts of a 1,500-cue file in batches of 20 through the real client, against the loopback
// fake service answering after a fixed 100 ms: requests per batch and the time against the
// floor of (batches x latency).
#include "translation_client/google_client.h"
#include "translation_client/testing/fake_service.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace std::chrono_literals;

void BM_ClientBatchesOfTwenty(benchmark::State& state)
{
    translation_client::testing::FakeService service;
    service.set_latency(100ms);
    std::vector<std::string> cues;
    for (int i = 1; i <= 1500; ++i)
        cues.push_back("This is cue number " + std::to_string(i) + ", said in the rain.");
    const std::size_t batches = (cues.size() + 19) / 20;

    for (auto _ : state) {
        translation_client::ClientOptions options;
        options.base_url = service.base_url();
        options.fallback_base_url = service.base_url();
        options.gate = std::make_shared<translation_client::ServiceGate>();
        translation_client::GoogleClient client("auto", "vi", options);
        service.clear_requests();
        for (std::size_t first = 0; first < cues.size(); first += 20) {
            const auto end =
                cues.begin() + static_cast<std::ptrdiff_t>(std::min(first + 20, cues.size()));
            benchmark::DoNotOptimize(client.translate_batch(
                std::vector<std::string>(cues.begin() + static_cast<std::ptrdiff_t>(first), end)));
        }
    }
    state.counters["batches"] = static_cast<double>(batches);
    state.counters["requests_per_batch"] =
        static_cast<double>(service.request_count()) / static_cast<double>(batches);
    state.counters["floor_s"] = static_cast<double>(batches) * 0.1;
}
BENCHMARK(BM_ClientBatchesOfTwenty)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
