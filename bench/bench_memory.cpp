// The translation memory: looking up a 1,500-cue film's texts (all known) in a memory of 10,000
// entries, and the file's size for those entries.
#include "memory/translation_memory.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

// Builds sentences of 3 to 14 words. Each starts with its own index, so no two are equal even if
// the random words repeat, and count lines give count different keys. The same seed gives the same
// lines on each run.
std::vector<std::string> cue_lines(int count, int seed)
{
    static const char* const words[] = {"the",   "night",  "was",  "cold",  "and",
                                        "we",    "walked", "home", "quiet", "river",
                                        "light", "friend", "never"};
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> length(3, 14);
    // Both bounds are inclusive, hence the - 1: 13 words give indexes 0 to 12.
    std::uniform_int_distribution<std::size_t> word(0, std::size(words) - 1);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string line = std::to_string(i);
        for (int n = length(random); n > 0; --n)
            line += std::string(" ") + words[word(random)];
        out.push_back(line + ".");
    }
    return out;
}

void BM_LookUpAFilm(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / "velmoro-bench-memory";
    // Remains of an interrupted run would otherwise add to the entries and to the measured size.
    fs::remove_all(dir);
    const fs::path file = dir / "memory.sqlite3";
    auto memory = memory::TranslationMemory::open(file, nullptr);
    const std::vector<std::string> lines = cue_lines(10'000, 1);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& l : lines)
        entries.emplace_back(l, "Dịch: " + l);
    memory->store(entries, "vi");
    // The film is the first 1,500 of the stored lines, so each lookup should hit and "found"
    // should read 1500.
    const std::vector<std::string> film(lines.begin(), lines.begin() + 1'500);
    std::size_t found = 0;
    for (auto _ : state)
        found = memory->find(film, "vi").size();
    state.counters["found"] = static_cast<double>(found);
    // Lets go of the database before the folder is measured and removed.
    memory.reset();
    std::uintmax_t bytes = 0;
    // Adds up everything in the folder, so files the database keeps beside its main one count too.
    for (const auto& e : fs::directory_iterator(dir))
        bytes += e.file_size();
    state.counters["file_kB_for_10000"] = static_cast<double>(bytes) / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_LookUpAFilm)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
