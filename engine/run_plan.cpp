/*
 * Prepares a run before anything is translated. check_request settles the root, the target
 * language and the header lines; plan_run takes that result, walks the root and decides for each
 * source file whether it is translated, a duplicate or unreadable. plan_run does not look at
 * CheckedRequest::problem, so its caller has to do that first.
 */
#include "engine/run_plan.h"

#include "engine/batch_run.h"
#include "engine/srt_translation.h"
#include "files/file_io.h"
#include "interface_texts/texts.h"
#include "text/unicode.h"

#include <algorithm>
#include <map>
#include <set>

namespace engine {
namespace fs = std::filesystem;

// A folder problem does not end the check early: target, options and header lines are filled in
// all the same.
CheckedRequest check_request(const RunRequest& request, const Catalogue& catalogue)
{
    CheckedRequest out;
    // The folder as typed when something exists there (a name may end in a blank); otherwise
    // with whitespace removed at both ends.
    std::error_code ec;
    const auto exists = [&](std::string_view s) {
        return !s.empty() && fs::exists(text::utf8_to_path(s), ec);
    };
    out.root = exists(request.folder) ? request.folder
                                      : std::string(text::trim_whitespace(request.folder));
    if (!exists(out.root))
        out.problem = RequestProblem::MissingFolder;
    else if (!fs::is_directory(text::utf8_to_path(out.root), ec))
        out.problem = RequestProblem::NotAFolder;

    // All labels are tried before any code, so an entry whose label matches wins over an earlier
    // one whose code does.
    auto it = std::find_if(catalogue.begin(), catalogue.end(),
                           [&](const auto& e) { return e.label == request.target; });
    if (it == catalogue.end())
        it = std::find_if(catalogue.begin(), catalogue.end(),
                          [&](const auto& e) { return e.code == request.target; });
    if (it != catalogue.end()) {
        out.target = *it;
    } else {
        // The label stays as typed; only the code and suffix come from the lookup.
        const CodeAndSuffix fallback = lookup_target(catalogue, request.target);
        out.target = {request.target, fallback.code, fallback.suffix};
        out.target_known = false;
    }
    out.options = request.options;
    out.source_encoding = request.source_encoding;
    // Taken from the whole catalogue, not just the chosen target, so that outputs of runs into
    // other languages are recognised too.
    out.output_suffixes = all_suffixes(catalogue);
    const auto& t = interface_texts::texts_for(request.interface_language);
    out.header_lines = {
        std::string(t.log_start),
        "  Input Root Folder: " + out.root,
        "  Target Language  : " + out.target.label + " (code: '" + out.target.code +
            "', suffix: '" + out.target.suffix + "')",
        std::string(60, '-'),
    };
    return out;
}

RunPlan plan_run(const CheckedRequest& request)
{
    RunPlan plan{request, {}, {}};
    DiscoveryReport report;
    const std::vector<SourceGroup> groups =
        find_batch_srt_targets(text::utf8_to_path(request.root), request.output_suffixes, &report);
    plan.unlisted = std::move(report.unlisted);
    std::map<fs::path, long long> outputs = std::move(report.earlier_outputs);
    for (const auto& group : groups) {
        PlannedFolder folder{group.folder, 0, {}};
        // A folder with sources takes its count out of the map, so what remains after the loop
        // belongs to folders that hold earlier outputs only.
        if (const auto it = outputs.find(group.folder); it != outputs.end()) {
            folder.earlier_outputs = it->second;
            outputs.erase(it);
        }
        std::set<std::string> seen_contents;
        for (const auto& source : group.files) {
            PlannedFile file;
            file.name = source.name;
            file.path = source.path;
            file.output_name = output_name(source.name, request.target.suffix);
            try {
                files::DecodedFile decoded =
                    files::read_text_file(source.path, request.source_encoding);
                file.legacy_encoding = std::move(decoded.legacy_encoding);
                file.content = std::string(text::trim_whitespace(decoded.text));
            } catch (const std::exception& e) {
                // The file stays in the plan with its reason, and the walk goes on with the next
                // one.
                file.decision = FileDecision::Unreadable;
                file.reason = e.what();
            }
            // The decision is tested first to keep unreadable files out of seen_contents: their
            // content is empty, and a second one would otherwise turn into a duplicate.
            if (file.decision == FileDecision::Translate &&
                !seen_contents.insert(text::collapse_whitespace(file.content)).second) {
                file.decision = FileDecision::Duplicate;
                // The text of a duplicate is not needed again, so the plan does not hold it.
                file.content.clear();
            }
            if (file.decision == FileDecision::Translate)
                file.cue_texts = cue_texts(file.content);
            folder.files.push_back(std::move(file));
        }
        plan.folders.push_back(std::move(folder));
    }
    // These come out in the map's path order, after the folders with sources.
    for (auto& [path, count] : outputs)
        plan.folders.push_back({path, count, {}});
    return plan;
}

} // namespace engine
