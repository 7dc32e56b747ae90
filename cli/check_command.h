#pragma once

#include "batch/run_plan.h"
#include "cli/batch_cli.h"
#include "quality/report.h"

#include <optional>
#include <string>

namespace cli {

// Prints the summary line and writes the report where --report asks; false, with the reason on
// standard error, when the report could not be written.
[[nodiscard]] bool finish_report(const quality::Report& report,
                                 const std::optional<std::string>& report_file,
                                 const CliContext& context);

// --check-only: the outputs already beside the sources checked, nothing sent or written but the
// report. The exit code.
[[nodiscard]] int run_check_only(const batch::CheckedRequest& checked,
                                 const std::optional<std::string>& glossary_file,
                                 const std::optional<std::string>& report_file,
                                 const CliContext& context);

} // namespace cli
