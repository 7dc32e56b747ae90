#pragma once

#include "batch/batch_run.h"
#include "batch/catalogue.h"
#include "session/run_setup.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum ExitCode : int
{
    EXIT_COMPLETED = 0,
    EXIT_RUN_FAILED = 1,
    EXIT_BAD_INPUT = 2,
    EXIT_NO_FILES = 3,
    EXIT_INCOMPLETE = 4, // completed, but files could not be read or cues kept their source
    EXIT_STOPPED = 130,  // stopped by Ctrl-C, SIGINT or SIGTERM, as shells count a SIGINT
};

// What the command needs from the program: the catalogue, the client's availability and
// the run's collaborators.
struct CliContext
{
    batch::Catalogue catalogue;
    bool client_available = false;
    batch::RunServices services;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool err_is_terminal = false;                       // draw a progress line on err
    std::optional<std::filesystem::path> memory_file{}; // none: no translation memory
    session::SetupServices setup{};                     // keys and engines; empty: the real ones
};

struct Arguments;

// The run's engines, glossary and memory as the arguments and the environment name them; an
// error when a choice is incomplete (a model or a server missing).
[[nodiscard]] std::optional<std::string>
run_choices(const Arguments& a, const std::optional<std::filesystem::path>& memory_file,
            session::RunChoices& out);

// Runs velmoro-srt-batch with its arguments (without the program name); returns the exit code.
[[nodiscard]] int run_cli(const std::vector<std::string>& args, const CliContext& context);

} // namespace cli
