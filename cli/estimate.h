#pragma once

#include "translation_client/requests.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// What a run over one folder would do, found by reading its files as the run would.
struct FolderEstimate
{
    std::string folder; // relative to the root, "." for the root itself
    long long files_to_translate = 0;
    long long earlier_outputs = 0;
    long long duplicates = 0;
    long long unreadable = 0;
    long long cues = 0;
    long long characters = 0; // of the cue texts sent
    long long requests = 0;   // with every request answered
    long long slices = 0;     // batch calls, each followed by the pause
};

// One entry per folder holding subtitle files, in the order a run visits them, and nothing sent.
[[nodiscard]] std::vector<FolderEstimate>
estimate_run(const std::filesystem::path& root, const std::vector<std::string>& suffixes,
             const std::string& source_encoding, const translation_client::RequestLimits& limits);

// Request time at `round_trip` plus the pauses after the slices.
[[nodiscard]] std::chrono::milliseconds estimated_time(const FolderEstimate& e,
                                                       std::chrono::milliseconds round_trip);

// The table that --estimate prints, with a total line.
[[nodiscard]] std::string format_estimate(const std::vector<FolderEstimate>& folders,
                                          std::chrono::milliseconds round_trip);

} // namespace cli
