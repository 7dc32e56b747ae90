// A film through a local model as slow as one on a CPU: the loopback fake answers Ollama's API at
// a fixed time per cue, streamed. Reports the requests, the model's generation time (the cues
// times the time per cue), the wall time of the whole file and the tokens the server counted; the
// wall time should be the generation time and a few seconds.
#include "batch/file_translation.h"
#include "tests/fake_service/fake_chat_service.h"
#include "translation_client/chat/chat_client.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace {

std::string film(int cues)
{
    std::string s;
    for (int i = 1; i <= cues; ++i)
        s += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nThis is line " +
             std::to_string(i) + " of the film.\n\n";
    return s;
}

// Arguments: the cues of the film, and the milliseconds the model takes for each.
void BM_FilmThroughALocalModel(benchmark::State& state)
{
    const auto cues = static_cast<int>(state.range(0));
    const auto per_cue = std::chrono::milliseconds(state.range(1));
    test_support::FakeChatService fake;
    fake.set_delay_per_cue(per_cue);
    translation_client::EngineChoice choice;
    choice.id = translation_client::EngineId::Ollama;
    choice.url = fake.base_url();
    choice.model = "test-model";
    const translation_client::EngineConnection connection =
        translation_client::chat_connection(choice);
    batch::TranslationServices services;
    services.make_client = connection.factory;
    const std::string content = film(cues);
    std::size_t kept = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const batch::TranslatedFile out = batch::translate_srt_file(
            content, "vi", {}, [](const std::string&) {}, services);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        kept += out.counts.kept;
        state.SetIterationTime(wall.count());
    }
    const auto [read, written] = fake.tokens_counted();
    state.counters["requests"] = static_cast<double>(fake.requests().size());
    state.counters["generation_s"] = std::chrono::duration<double>(per_cue * cues).count() *
                                     static_cast<double>(state.iterations());
    state.counters["kept_cues"] = static_cast<double>(kept);
    state.counters["tokens_read"] = static_cast<double>(read);
    state.counters["tokens_written"] = static_cast<double>(written);
}

BENCHMARK(BM_FilmThroughALocalModel)
    ->Args({120, 1500})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
