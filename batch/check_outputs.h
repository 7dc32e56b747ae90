#pragma once

#include "batch/run_plan.h"
#include "quality/report.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace batch {

// How the outputs of a plan's sources were found.
struct OutputsChecked
{
    quality::Report report;
    long long outputs = 0;    // checked
    long long missing = 0;    // sources with no output for a target
    long long unreadable = 0; // sources or outputs that could not be read
};

// Checks the outputs already beside (or under the output folder of) each source of the plan,
// for each target: "Movie_vi.srt" or "Movie.vi.srt", whoever wrote it. Reads files only: nothing
// is sent or written. `log` hears each file that could not be read or has no output.
[[nodiscard]] OutputsChecked
check_outputs(const RunPlan& plan, const std::vector<std::pair<std::string, std::string>>& glossary,
              const std::function<void(const std::string&)>& log);

} // namespace batch
