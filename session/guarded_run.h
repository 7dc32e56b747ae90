#pragma once

#include "batch/batch_run.h"
#include "batch/catalogue.h"
#include "batch/run_plan.h"
#include "memory/memory_client.h"
#include "translation_client/connect/engine_connect.h"

#include <filesystem>
#include <optional>

namespace session {

// Where a run's translation memory lives and how the run uses it; no file: no memory.
struct MemorySetup
{
    std::optional<std::filesystem::path> file{};
    memory::MemoryMode mode = memory::MemoryMode::ReadWrite;
    translation_client::EngineId engine = translation_client::EngineId::GoogleWeb;
    std::string model{}; // a language model's: its answers are kept apart from another model's
    // The fallback engine's, when the run has one: its answers are kept under its own name.
    translation_client::EngineId fallback_engine = translation_client::EngineId::GoogleWeb;
    std::string fallback_model{};
};

// Why a keyed engine cannot take the request: the first target it does not translate into,
// named with the engine ("DeepL does not translate into Korean (ko)"), or a source language it
// does not know; none when it takes them all.
[[nodiscard]] std::optional<std::string>
missing_engine_target(const translation_client::EngineConnection& connection,
                      translation_client::EngineId engine, const batch::CheckedRequest& checked);

// One whole run on the calling thread: checks the request, opens the memory, walks the tree and
// translates. Never throws: any failure, bad_alloc included, ends through on_failure and then
// on_finished. The memory's lines (a warning, what it answered) come before the ending.
void run_request(const batch::RunRequest& request, const batch::Catalogue& catalogue,
                 const batch::RunObserver& observer, const batch::RunServices& services,
                 const MemorySetup& memory) noexcept;

} // namespace session
