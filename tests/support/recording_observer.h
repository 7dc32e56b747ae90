#pragma once

#include "batch/batch_run.h"
#include "batch/catalogue.h"
#include "batch/run_plan.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Records every observer call as one line: the log message itself, or "#prog 1/4",
// "#no_files {root}", "#success", "#failure {error}", "#stopped", "#finished"; and a wait's
// first second as "#wait 300s 1/6".
struct RecordingObserver
{
    std::vector<std::string> events;
    std::chrono::seconds last_left{0};
    std::function<void(const batch::RunTally&)> on_tally{};

    batch::RunObserver observer()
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
            [this](const batch::RunTally& t) {
                if (on_tally)
                    on_tally(t);
            },
            {},
            [this] { events.push_back("#stopped"); },
            [this](const batch::WaitState& w) {
                // A wait's first second only: the countdown would fill the record.
                if (w.left.count() > 0 && last_left.count() == 0)
                    events.push_back("#wait " + std::to_string(w.left.count()) + "s " +
                                     std::to_string(w.index) + "/" + std::to_string(w.count));
                last_left = w.left;
            },
        };
    }
};

// The plan of a run over `root` into Vietnamese, as either program would make it.
inline batch::RunPlan plan_for(const std::string& root, const normalize::RunOptions& options = {})
{
    return batch::plan_run(batch::check_request(
        {.folder = root, .target = "vi", .options = options}, batch::fallback_catalogue()));
}

} // namespace test_support
