// A 1,500-cue film of realistic cue lengths (15 to 80 characters) through translate_srt_content
// and the real client, against the loopback fake answering after 100 ms, with the real 0.2 s
// pause after every slice of 20: one request per slice against the film's texts prepared in as
// few requests as the size limit allows.
#include "engine/srt_translation.h"
#include "tests/fake_service/fake_service.h"
#include "translation_client/answers.h"
#include "translation_client/google_client.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

namespace {

using namespace std::chrono_literals;

const char* const WORDS[] = {"the",  "night", "was",   "cold",  "and",    "we",    "walked",
                             "home", "quiet", "river", "light", "friend", "never", "again",
                             "said", "you",   "know",  "what",  "I",      "mean",  "tonight"};

std::string film()
{
    std::mt19937 random(1500);
    std::uniform_int_distribution<std::size_t> length(15, 80);
    std::uniform_int_distribution<std::size_t> word(0, std::size(WORDS) - 1);
    std::string s;
    for (int i = 1; i <= 1500; ++i) {
        const std::size_t target = length(random);
        std::string text = std::to_string(i);
        while (text.size() < target)
            text += std::string(" ") + WORDS[word(random)];
        text.resize(target);
        s += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\n" + text + ".\n\n";
    }
    return s;
}

void run_film(benchmark::State& state, bool prepared)
{
    test_support::FakeService service;
    service.set_latency(100ms);
    const std::string content = film();
    const auto texts = translation_client::distinct_texts(engine::cue_texts(content));
    std::size_t encoded = 0;
    for (const auto& t : texts)
        encoded += translation_client::percent_encode(t).size() + 3;
    const translation_client::RequestLimits limits;

    for (auto _ : state) {
        service.clear_requests();
        const engine::TranslationServices services{
            [&](const std::string& source, const std::string& target) {
                translation_client::ClientOptions options;
                options.base_url = service.base_url();
                options.fallback_base_url = service.base_url();
                options.gate = std::make_shared<translation_client::ServiceGate>();
                options.prepare_files = prepared;
                return std::make_unique<translation_client::GoogleClient>(source, target, options);
            },
            engine::sleeping_pause()};
        benchmark::DoNotOptimize(engine::translate_srt_content(
            content, "vi", {}, [](const std::string&) {}, services));
    }
    const auto requests = static_cast<double>(service.request_count());
    state.counters["requests"] = requests;
    state.counters["request_goal"] = static_cast<double>(
        (encoded + limits.max_request_bytes - 1) / limits.max_request_bytes + 1);
    state.counters["time_goal_s"] = 1.05 * (75 * 0.2 + requests * 0.1);
}

void BM_OneRequestPerSlice(benchmark::State& state)
{
    run_film(state, false);
}
void BM_PreparedFilm(benchmark::State& state)
{
    run_film(state, true);
}
// A 47-cue film through the real client with its real waits and the real pause after each
// slice, the fake answering at once; with range(0) > 0 the service answers that cue's text
// with HTTP 500 every time. Compare with range(0) == 0 for what one refused text costs.
void BM_OneRefusedText(benchmark::State& state)
{
    test_support::FakeService service;
    const int refused = static_cast<int>(state.range(0));
    std::string content;
    for (int i = 1; i <= 47; ++i)
        content += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nThis is line " +
                   std::to_string(i) + " of the film.\n\n";
    if (refused > 0)
        service.set_poison_text("This is line " + std::to_string(refused) + " of the film.");
    std::string ending = "completed";
    for (auto _ : state) {
        service.clear_requests();
        const engine::TranslationServices services{
            [&](const std::string& source, const std::string& target) {
                translation_client::ClientOptions options;
                options.base_url = service.base_url();
                options.fallback_base_url = service.base_url();
                options.gate = std::make_shared<translation_client::ServiceGate>();
                return std::make_unique<translation_client::GoogleClient>(source, target, options);
            },
            engine::sleeping_pause()};
        try {
            benchmark::DoNotOptimize(engine::translate_srt_content(
                content, "vi", {}, [](const std::string&) {}, services));
        } catch (const std::exception& e) {
            ending = e.what();
        }
    }
    state.counters["requests"] = static_cast<double>(service.request_count());
    state.SetLabel(ending);
}

BENCHMARK(BM_OneRefusedText)
    ->Arg(0)
    ->Arg(1)
    ->Arg(10)
    ->Arg(30)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_OneRequestPerSlice)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PreparedFilm)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
