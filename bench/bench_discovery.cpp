// find_batch_srt_targets over a generated tree of 20,000 files in 2,000 folders.
// With an argument, the tree is left at that path (for comparing with `find DIR -type f`).
#include "batch/catalogue.h"
#include "batch/discovery.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

namespace fs = std::filesystem;
fs::path tree_root;

void make_tree(const fs::path& root)
{
    // 200 series of 10 seasons; each season holds 10 files: sources, outputs and others.
    const char* names[] = {"E01.srt",    "E02.srt",    "E03.SRT",     "E04.srt",   "E05.srt",
                           "E01_vi.srt", "E02_en.srt", "E03_new.srt", "notes.txt", "E05.srt.bak"};
    for (int s = 0; s < 200; ++s) {
        for (int season = 0; season < 10; ++season) {
            const fs::path dir =
                root / ("Series " + std::to_string(s)) / ("Season " + std::to_string(season));
            fs::create_directories(dir);
            for (const char* n : names)
                std::ofstream(dir / n) << "1";
        }
    }
}

void BM_FindBatchSrtTargets(benchmark::State& state)
{
    const auto suffixes = batch::all_suffixes(batch::fallback_catalogue());
    std::size_t files = 0;
    for (auto _ : state) {
        const auto groups = batch::find_batch_srt_targets(tree_root, suffixes);
        files = 0;
        for (const auto& g : groups)
            files += g.files.size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["sources"] = static_cast<double>(files);
    state.counters["entries"] = 20000 + 2200;
}
BENCHMARK(BM_FindBatchSrtTargets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const bool keep = argc > 1;
    tree_root = keep ? fs::path(argv[1]) : fs::temp_directory_path() / "velmoro-bench-tree";
    fs::remove_all(tree_root);
    make_tree(tree_root);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!keep)
        fs::remove_all(tree_root);
    else
        std::cout << "tree kept at " << tree_root << "\n";
    return 0;
}
