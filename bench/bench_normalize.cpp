// apply_rules with every switch on, over a few megabytes of mixed subtitle text.
#include "normalize/number_words.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Repeats the eight samples in order until their bytes reach 4 MiB (4 * 1024 * 1024). The size is
// tested before each push, so the total passes the mark by less than one sample and each run gets
// the same text.
std::vector<std::string> mixed_cues()
{
    const std::vector<std::string> samples = {
        "In 2024 we walked 365 miles,   12 of them  in the rain.",
        "Năm 2024 có 365 ngày và 12 tháng, anh ấy nói vậy.",
        "我们在２０２４年看了 12 部电影，其中 3 部很好。",
        "He was born on 1995-07-21 at 10:45, room 101.",
        "Không có gì quan trọng hơn độc lập, tự do.\u00A0 Thật vậy!",
        "Temperature: -15\u00B0C, wind 25 km/h, visibility 3.14 km.",
        "  Chapter  XII \u2014 the   end   ",
        "電話番号は 090 1234 5678 です。",
    };
    std::vector<std::string> cues;
    std::size_t bytes = 0;
    for (std::size_t i = 0; bytes < 4 * 1024 * 1024; ++i) {
        cues.push_back(samples[i % samples.size()]);
        bytes += cues.back().size();
    }
    return cues;
}

void BM_ApplyRulesAllSwitches(benchmark::State& state)
{
    const std::vector<std::string> cues = mixed_cues();
    // Counted in bytes rather than characters, since SetBytesProcessed below turns it into a
    // throughput.
    std::size_t bytes = 0;
    for (const auto& c : cues)
        bytes += c.size();
    const normalize::RunOptions all{.num4 = true, .num3 = true, .num2 = true, .clean = true};
    for (auto _ : state) {
        // One iteration is a pass over every cue; DoNotOptimize keeps the compiler from dropping
        // calls whose results are unused.
        for (const auto& c : cues)
            benchmark::DoNotOptimize(normalize::apply_rules(c, all));
    }
    // Bytes of one pass times the passes made, widened to int64_t before multiplying.
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ApplyRulesAllSwitches)->Unit(benchmark::kMillisecond);

} // namespace
