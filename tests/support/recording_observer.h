#pragma once

#include "engine/batch_run.h"
#include "engine/catalogue.h"
#include "engine/run_plan.h"

#include <string>
#include <vector>

namespace test_support {

// Records every observer call as one line: the log message itself, or "#prog 1/4",
// "#no_files {root}", "#success", "#failure {error}", "#finished".
struct RecordingObserver
{
    std::vector<std::string> events;

    engine::RunObserver observer()
    {
        return {
            [this](const std::string& m) { events.push_back(m); },
            [this](long long c, long long t) {
                events.push_back("#prog " + std::to_string(c) + "/" + std::to_string(t));
            },
            [this](const std::string& root) { events.push_back("#no_files " + root); },
            [this] { events.push_back("#success"); },
            [this](const std::string& e) { events.push_back("#failure " + e); },
            [this] { events.push_back("#finished"); },
        };
    }
};

// The plan of a run over `root` into Vietnamese, as either program would make it.
inline engine::RunPlan plan_for(const std::string& root, const normalize::RunOptions& options = {})
{
    return engine::plan_run(engine::check_request(
        {.folder = root, .target = "vi", .options = options}, engine::fallback_catalogue()));
}

} // namespace test_support
