// translate_srt_content on a 5,000-cue file with an instant in-process client and no pause:
// the local cost per cue, to set against a network round trip; and the checks of the same
// file's written cues, to set against that local cost.
#include "batch/file_translation.h"
#include "quality/report.h"
#include "subtitles/shown_text.h"

#include <benchmark/benchmark.h>

namespace {

class InstantClient final : public translation_client::LocalClient
{
public:
    std::vector<std::string> translate_batch(const std::vector<std::string>& texts) override
    {
        return texts;
    }
    std::string translate(const std::string& text) override { return text; }
};

std::string subtitle_file(int cues)
{
    std::string s;
    for (int i = 1; i <= cues; ++i) {
        s += std::to_string(i) + "\n00:" + std::to_string(10 + i % 50) +
             ":01,000 --> 00:" + std::to_string(10 + i % 50) + ":03,500\n";
        s += i % 2 ? "In 2024 we walked 365 miles,\n12 of them in the rain."
                   : "Năm 2024 có 365 ngày\nvà 12 tháng.";
        s += "\n\n";
    }
    return s;
}

void BM_TranslateSrtContent(benchmark::State& state)
{
    const std::string content = subtitle_file(5000);
    const batch::TranslationServices services{
        [](const std::string&, const std::string&) { return std::make_unique<InstantClient>(); }};
    const normalize::RunOptions all{.num4 = true, .num3 = true, .num2 = true, .clean = true};
    for (auto _ : state) {
        benchmark::DoNotOptimize(batch::translate_srt_content(
            content, "vi", all, [](const std::string&) {}, services));
    }
    state.counters["cues/s"] = benchmark::Counter(5000.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TranslateSrtContent)->Unit(benchmark::kMillisecond);

// What a run adds per file for its report: each cue's source and translation as shown, and the
// checks of every cue.
void BM_CheckWrittenCues(benchmark::State& state)
{
    const subtitles::Document source =
        subtitles::read(subtitles::Format::SubRip, subtitle_file(5000));
    std::vector<std::string> written;
    for (const auto& cue : source.cues)
        written.push_back("[vi] " + cue.as_is);
    const quality::CheckContext context{"vi", "auto", {}, {{"miles", "dặm"}}};
    for (auto _ : state) {
        std::vector<quality::CueFacts> facts;
        facts.reserve(source.cues.size());
        for (std::size_t i = 0; i < source.cues.size(); ++i)
            facts.push_back(quality::facts_of(source.format, source.cues[i], i,
                                              subtitles::shown_lines(source.format, written[i])));
        benchmark::DoNotOptimize(quality::check_file("a.srt", "a_vi.srt", facts, context));
    }
    state.counters["cues/s"] = benchmark::Counter(5000.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckWrittenCues)->Unit(benchmark::kMillisecond);

} // namespace
