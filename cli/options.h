#pragma once

#include "batch/batch_run.h"
#include "batch/run_plan.h"
#include "cli/engine_choice.h"
#include "normalize/run_options.h"
#include "translation_client/engines.h"
#include "translation_client/schedules.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What the command line asks for.
struct Arguments
{
    std::optional<std::string> target;
    std::string source_encoding;
    normalize::RunOptions options;
    bool list_languages = false;
    bool estimate = false;
    bool no_memory = false;
    bool verbose = false; // the key store's own error beside the advice
    bool refresh = false;
    long long rtt_ms = 300;
    bool help = false;
    bool version = false;
    bool wait_on_block = false;
    std::vector<std::chrono::milliseconds> block_waits = translation_client::schedules::BLOCK_WAITS;
    batch::Bilingual bilingual = batch::Bilingual::Off;
    translation_client::EngineId engine = translation_client::EngineId::GoogleWeb;
    std::optional<std::string> engine_url;
    ChatChoice chat;
    std::optional<std::string> glossary_file;
    std::size_t parallel = 0; // --parallel; 0: each engine's own number
    std::optional<translation_client::EngineId> on_block_engine;
    std::optional<translation_client::EngineId> store_key;
    std::optional<translation_client::EngineId> forget_key;
    std::vector<std::string> folders;
    batch::NameStyle name_style = batch::NameStyle::Suffix;
    std::optional<std::string> output_dir;
    std::string source = "auto";
    bool keep_lines = false;
    std::optional<std::string> report_file; // .html, .json or .tsv
    bool check_only = false;                // check the outputs there are; translate nothing
};

// The help: what --help prints, and what follows a usage error's line.
[[nodiscard]] std::string usage();

// The line under a usage error, in place of the whole help.
inline constexpr std::string_view TRY_HELP = "Try 'velmoro-srt-batch --help'.";

// Parses the arguments; an error message when they make no sense.
[[nodiscard]] std::optional<std::string> parse(const std::vector<std::string>& args, Arguments& a);

// "a,b,,c" -> "a", "b", "", "c".
[[nodiscard]] std::vector<std::string> split_at_commas(const std::string& list);

} // namespace cli
