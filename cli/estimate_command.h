#pragma once

#include "batch/run_plan.h"
#include "cli/batch_cli.h"
#include "translation_client/connect/engine_connect.h"
#include "translation_client/engines.h"

#include <filesystem>
#include <optional>
#include <string>

namespace cli {

// --estimate: reads the tree as a run would and prints what it would send (requests, characters
// and time per folder, what a keyed engine would bill); sends and writes nothing, the memory
// included. `without_key`: the engine's limits stood in for a connection, and its quota is
// unknown. Returns the exit code.
[[nodiscard]] int run_estimate(
    const batch::CheckedRequest& checked, const std::optional<std::filesystem::path>& memory_file,
    const CliContext& context, const batch::RunServices& services,
    const std::optional<translation_client::EngineConnection>& connection,
    translation_client::EngineId engine_id, const std::string& model,
    const translation_client::ChatOptions& chat, long long rtt_ms, bool without_key = false);

} // namespace cli
