/*
 * Predicts what a run over a folder tree would send, without sending anything. estimate_run walks
 * the tree once for earlier outputs and once for source files, then reads each file, leaves out
 * unreadable and duplicate ones, and adds up cues, characters, requests and slices per folder.
 * Both walks start from the same absolute root, because folder paths are the keys that join their
 * results. format_estimate turns the folders into a table and gets each time, the total's too,
 * from estimated_time.
 */
#include "cli/estimate.h"

#include "engine/discovery.h"
#include "engine/srt_translation.h"
#include "files/file_io.h"
#include "text/unicode.h"
#include "text/utf8.h"

#include <cstdio>
#include <map>
#include <set>

namespace cli {
namespace fs = std::filesystem;

namespace {

// Earlier outputs per folder: discovery leaves them out, so they are counted here.
std::map<fs::path, long long> earlier_outputs(const fs::path& root,
                                              const std::vector<std::string>& suffixes)
{
    std::map<fs::path, long long> out;
    std::error_code ec;
    // A folder that cannot be opened or advanced past ends the walk without throwing, and the
    // count so far is returned.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // Links to folders are not entered, so a loop of links cannot trap the walk.
        if (it->is_symlink(ec) && it->is_directory(ec))
            it.disable_recursion_pending();
        if (it->is_regular_file(ec) &&
            engine::is_output_file(text::path_to_utf8(it->path().filename()), suffixes))
            ++out[it->path().parent_path()];
    }
    return out;
}

std::string relative_name(const fs::path& folder, const fs::path& root)
{
    const fs::path rel = folder.lexically_relative(root);
    return rel.empty() ? "." : text::path_to_utf8(rel);
}

std::string duration_text(std::chrono::milliseconds d)
{
    // Rounding comes before the choice of unit, so 59,600 ms reads "1 min 0 s" and not "60 s";
    // 3,725 s reads "1 h 2 min".
    const long long s = (d.count() + 500) / 1000;
    if (s < 60)
        return std::to_string(s) + " s";
    if (s < 3600)
        return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

} // namespace

std::vector<FolderEstimate> estimate_run(const fs::path& root,
                                         const std::vector<std::string>& suffixes,
                                         const std::string& source_encoding,
                                         const translation_client::RequestLimits& limits)
{
    const fs::path absolute = engine::absolute_normalized(root);
    auto outputs = earlier_outputs(absolute, suffixes);
    std::vector<FolderEstimate> folders;
    for (const auto& group : engine::find_batch_srt_targets(absolute, suffixes)) {
        FolderEstimate e;
        e.folder = relative_name(group.folder, absolute);
        // A folder without outputs gets 0 here. Erasing the entry leaves in the map just the
        // folders that hold outputs but no sources, for the loop at the end.
        e.earlier_outputs = outputs[group.folder];
        outputs.erase(group.folder);
        std::set<std::string> seen_contents;
        for (const auto& file : group.files) {
            std::string content;
            try {
                content = std::string(
                    text::trim_whitespace(files::read_text_file(file.path, source_encoding).text));
            } catch (const std::exception&) {
                ++e.unreadable;
                continue;
            }
            // The set is new for each folder, so equal files in two folders both count; within
            // one, files differing just in whitespace are duplicates.
            if (!seen_contents.insert(text::collapse_whitespace(content)).second) {
                ++e.duplicates;
                continue;
            }
            ++e.files_to_translate;
            const std::vector<std::string> texts = engine::cue_texts(content);
            e.cues += static_cast<long long>(texts.size());
            // Rounds up: with batches of 20, 45 cues give 64 / 20 = 3 slices, and a file without
            // cues gives 0.
            e.slices += static_cast<long long>((texts.size() + engine::batch_size - 1) /
                                               engine::batch_size);
            // Cues and slices count every text, while characters and requests count the distinct
            // ones.
            const auto distinct = translation_client::distinct_texts(texts);
            for (const auto& t : distinct)
                e.characters += static_cast<long long>(text::code_point_count(t));
            e.requests +=
                static_cast<long long>(translation_client::pack_requests(distinct, limits).size());
        }
        folders.push_back(std::move(e));
    }
    for (const auto& [folder, count] : outputs) {
        FolderEstimate e;
        e.folder = relative_name(folder, absolute);
        e.earlier_outputs = count;
        folders.push_back(std::move(e));
    }
    return folders;
}

std::chrono::milliseconds estimated_time(const FolderEstimate& e,
                                         std::chrono::milliseconds round_trip)
{
    return round_trip * e.requests + engine::PAUSE_AFTER_BATCH * e.slices;
}

std::string format_estimate(const std::vector<FolderEstimate>& folders,
                            std::chrono::milliseconds round_trip)
{
    std::string out;
    const auto row = [&](const std::string& name, const FolderEstimate& e) {
        char line[256];
        std::snprintf(line, sizeof line, "%9lld %8lld %6lld %7lld %7lld %11lld %9lld %12s  ",
                      e.files_to_translate, e.earlier_outputs, e.duplicates, e.unreadable, e.cues,
                      e.characters, e.requests,
                      duration_text(estimated_time(e, round_trip)).c_str());
        // The name is added outside the fixed buffer, so a long folder path is not cut off.
        out += line + name + "\n";
    };
    out += "translate  outputs  dupl.  unread.    cues  characters  requests         time  "
           "folder\n";
    // Times are computed from the summed counts, not from rounded rows: two rows of 1,400 ms show
    // 1 s each, their total 3 s. A new count must be added here too.
    FolderEstimate total;
    for (const auto& e : folders) {
        row(e.folder, e);
        total.files_to_translate += e.files_to_translate;
        total.earlier_outputs += e.earlier_outputs;
        total.duplicates += e.duplicates;
        total.unreadable += e.unreadable;
        total.cues += e.cues;
        total.characters += e.characters;
        total.requests += e.requests;
        total.slices += e.slices;
    }
    row("(total)", total);
    out += "Time: " + std::to_string(round_trip.count()) +
           " ms per request plus 0.2 s after every batch of 20 cues; nothing was sent.\n";
    return out;
}

} // namespace cli
