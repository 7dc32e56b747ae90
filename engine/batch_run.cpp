/*
 * Translates the SRT files under a root folder one at a time, saves each result beside its source
 * and reports progress through the observer's callbacks. run_task is the way in: it passes its
 * arguments to run and turns an exception that leaves it into on_failure followed by on_finished.
 * A file that cannot be read costs only that file, while an exception from translating or saving
 * leaves both loops and ends the batch. Totals go to services.tally when there is one.
 */
#include "engine/batch_run.h"

#include "engine/discovery.h"
#include "text/unicode.h"

#include <exception>
#include <filesystem>
#include <set>

namespace engine {
namespace fs = std::filesystem;

namespace {

const std::string RULE_EQUALS(60, '=');

// Reports its own end in two cases: no files found, and all files gone through. An exception from
// the walk, a translation or a write skips both, which leaves run_task to report it.
void run(const std::string& root_folder, const std::string& target_code,
         const std::string& target_suffix, const normalize::RunOptions& options,
         const RunObserver& observer, const RunServices& services)
{
    const auto& log = observer.log_cb;
    std::vector<UnlistedFolder> unlisted;
    const std::vector<SourceGroup> groups = find_batch_srt_targets(
        text::utf8_to_path(root_folder), services.output_suffixes, &unlisted);
    // Logged before the check for an empty result, so a run that finds nothing still tells which
    // folders it could not look into.
    for (const auto& u : unlisted) {
        log("\u274C Cannot list folder " + text::path_to_utf8(u.folder) + ": " + u.reason);
        if (services.tally != nullptr)
            ++services.tally->unlisted_folders;
    }
    if (groups.empty()) {
        log("No SRT files found in: " + root_folder);
        observer.on_no_files(root_folder);
        observer.on_finished();
        return;
    }

    const long long total_subfolders = static_cast<long long>(groups.size());
    long long total_files = 0;
    // Summed over all folders before the first file, so the total given to prog_cb stays fixed
    // during the run.
    for (const auto& g : groups)
        total_files += static_cast<long long>(g.files.size());
    const std::string subfolders = std::to_string(total_subfolders);
    const std::string files = std::to_string(total_files);
    log("\u25B6 Found " + files + " SRT file(s) across " + subfolders + " subfolder(s).");
    log(RULE_EQUALS);

    long long processed_file_count = 0;
    long long folder_idx = 0;
    for (const auto& group : groups) {
        ++folder_idx;
        log("\n[Subfolder " + std::to_string(folder_idx) + "/" + subfolders + "] " +
            text::path_to_utf8(group.folder.filename()));
        log("  \U0001F4C1 Path: " + text::path_to_utf8(group.folder));

        // Starts empty for each folder: the same text in two subfolders is translated in both.
        std::set<std::string> seen_contents;
        const std::string count = std::to_string(group.files.size());
        std::size_t file_idx = 0;
        for (const auto& file : group.files) {
            ++file_idx;
            // Counted before the file is read, so skipped and unreadable files are part of the
            // final figure: 5 files with 1 unreadable end as 5/5.
            ++processed_file_count;
            log("\n  (" + std::to_string(file_idx) + "/" + count + ") Checking: " + file.name);

            std::string content;
            try {
                files::DecodedFile decoded =
                    files::read_text_file(file.path, services.source_encoding);
                if (!decoded.legacy_encoding.empty())
                    log("    Encoding: " + decoded.legacy_encoding + " (the file is not UTF-8)");
                content = std::string(text::trim_whitespace(decoded.text));
            } catch (const std::exception& e) {
                log("    \u274C Error reading file " + file.name + ": " + e.what());
                if (services.tally != nullptr)
                    ++services.tally->unreadable_files;
                continue;
            }
            // Whitespace is collapsed for the comparison only, so files that differ just in
            // spacing count as identical and the first one is kept. The translation below gets the
            // content with its line breaks.
            if (!seen_contents.insert(text::collapse_whitespace(content)).second) {
                log("    \u23E9 SKIPPED: Content identical to previous file in this subfolder.");
                observer.prog_cb(processed_file_count, total_files);
                continue;
            }

            const std::string out_name = output_name(file.name, target_suffix);
            log("    \u25B6 Translating -> " + out_name + "...");
            FileCounts counts;
            const std::string output = translate_srt_content(content, target_code, options, log,
                                                             services.translation, &counts);
            const fs::path out_path = group.folder / text::utf8_to_path(out_name);
            std::error_code ec;
            fs::create_directories(group.folder, ec);
            files::write_text_file(out_path, output, services.line_end);
            // Reached only once the write has returned, so a file that could not be saved adds
            // nothing to the tally.
            if (services.tally != nullptr) {
                services.tally->cues_done += static_cast<long long>(counts.cues);
                services.tally->kept_cues += static_cast<long long>(counts.kept);
                // Counts files, not cues: a file with 3 kept cues adds 3 to kept_cues and 1 here.
                services.tally->files_with_kept_cues += counts.kept > 0 ? 1 : 0;
            }
            log("    \u2714 Saved: " + out_name);
            observer.prog_cb(processed_file_count, total_files);
        }
    }

    log("\n" + RULE_EQUALS);
    log("\U0001F389 BATCH TRANSLATION COMPLETED! Processed " +
        std::to_string(processed_file_count) + "/" + files + " files across " + subfolders +
        " subfolder(s).");
    observer.on_success();
    observer.on_finished();
}

} // namespace

// The cast drops the fraction, so 2 of 3 gives 66. A total of zero or less gives 0 instead of a
// division by zero.
int progress_percent(long long current, long long total)
{
    if (total <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(current) / static_cast<double>(total) * 100.0);
}

// Puts the suffix before the last extension: "Film.en.srt" with "vi" becomes "Film.en_vi.srt".
// plan_run uses it too, so planned names follow the same rule.
std::string output_name(std::string_view file_name, std::string_view suffix)
{
    const auto dot = file_name.rfind('.');
    // A dot starts an extension only when something other than dots stands before it: ".srt" with
    // "vi" becomes ".srt_vi".
    const bool has_extension =
        dot != std::string_view::npos &&
        file_name.substr(0, dot).find_first_not_of('.') != std::string_view::npos;
    if (!has_extension)
        return std::string(file_name) + "_" + std::string(suffix);
    return std::string(file_name.substr(0, dot)) + "_" + std::string(suffix) +
           std::string(file_name.substr(dot));
}

// Being noexcept, it needs on_failure and on_finished not to throw when called from the handlers
// below: an exception there would end the program.
void run_task(const std::string& root_folder, const std::string& target_code,
              const std::string& target_suffix, const normalize::RunOptions& options,
              const RunObserver& observer, const RunServices& services) noexcept
{
    try {
        run(root_folder, target_code, target_suffix, options, observer, services);
    } catch (const std::exception& e) {
        observer.on_failure(e.what());
        observer.on_finished();
    } catch (...) {
        observer.on_failure("unknown error");
        observer.on_finished();
    }
}

} // namespace engine
