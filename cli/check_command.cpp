/*
 * Reports what the quality checks found, and for --check-only runs them over outputs that already
 * exist. run_check_only reads the glossary, plans the tree, checks the outputs of that plan and
 * hands the report to finish_report, which prints the summary and writes the file. A translating
 * run ends in the same finish_report, so both give their results alike. Failures to read the
 * glossary or write the report are caught here and become exit codes, with the reason on standard
 * error.
 */
#include "cli/check_command.h"

#include "batch/check_outputs.h"
#include "cli/progress_line.h"
#include "files/file_io.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/glossary.h"

#include <exception>

namespace cli {

bool finish_report(const quality::Report& report, const std::optional<std::string>& report_file,
                   const CliContext& context)
{
    print_line(context.out, quality::summary_line(report));
    // Not asking for a file counts as success, so callers need only test for false.
    if (!report_file)
        return true;
    try {
        quality::write_report(text::utf8_to_path(*report_file), report);
    } catch (const std::exception& e) {
        print_line(context.err, "velmoro-srt-batch: the report could not be written: " +
                                    text::printable(e.what()));
        return false;
    }
    print_line(context.out, "Report: " + text::printable(*report_file));
    return true;
}

int run_check_only(const batch::CheckedRequest& checked,
                   const std::optional<std::string>& glossary_file,
                   const std::optional<std::string>& report_file, const CliContext& context)
{
    std::vector<std::pair<std::string, std::string>> glossary;
    // Read before the tree is planned, so a bad glossary ends the command at once.
    if (glossary_file) {
        try {
            glossary = translation_client::parse_glossary(
                files::read_text_file(text::utf8_to_path(*glossary_file)));
        } catch (const std::exception& e) {
            print_line(context.err, "velmoro-srt-batch: the glossary " +
                                        text::printable(*glossary_file) + ": " +
                                        text::printable(e.what()));
            return EXIT_BAD_INPUT;
        }
    }
    const batch::RunPlan plan = batch::plan_run(checked);
    if (plan.total_files == 0) {
        print_line(context.out, "No subtitle files found in: " + text::printable(checked.root));
        return EXIT_NO_FILES;
    }
    const batch::OutputsChecked checked_outputs =
        batch::check_outputs(plan, glossary, [&](const std::string& line) {
            print_line(context.out, text::printable(line));
        });
    print_line(context.out, "Checked " + std::to_string(checked_outputs.outputs) + " output" +
                                (checked_outputs.outputs == 1 ? "" : "s") + " of " +
                                std::to_string(plan.total_files) + " source file" +
                                (plan.total_files == 1 ? "" : "s") + ".");
    // A report that was not written gives the same code as an unreadable output, 4.
    if (!finish_report(checked_outputs.report, report_file, context))
        return EXIT_INCOMPLETE;
    return checked_outputs.unreadable > 0 ? EXIT_INCOMPLETE : EXIT_COMPLETED;
}

} // namespace cli
