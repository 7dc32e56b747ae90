#pragma once

#include "engine/catalogue.h"
#include "engine/discovery.h"
#include "normalize/run_options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// What a user asks for, as typed in either program.
struct RunRequest
{
    std::string folder; // as typed
    std::string target; // a catalogue label or a service code
    normalize::RunOptions options{};
    std::string source_encoding{};              // "", an ICU converter name or "auto"
    std::string interface_language = "English"; // of the header lines
};

enum class RequestProblem
{
    None,
    MissingFolder, // empty, or naming nothing that exists
    NotAFolder,    // names a file
};

// A request checked without reading any subtitle file: cheap enough for the window's thread.
struct CheckedRequest
{
    RequestProblem problem = RequestProblem::None;
    bool target_known = true; // false: the label is shown as given, with ("vi", "vi")
    std::string root;         // the folder to walk, UTF-8
    TargetLanguage target;
    normalize::RunOptions options;
    std::string source_encoding;
    std::vector<std::string> output_suffixes; // that mark earlier outputs
    std::vector<std::string> header_lines;    // what a run logs before it walks
};

[[nodiscard]] CheckedRequest check_request(const RunRequest& request, const Catalogue& catalogue);

enum class FileDecision
{
    Translate,
    Duplicate,  // the same text as an earlier file of its folder
    Unreadable, // `reason` says why
};

struct PlannedFile
{
    std::string name; // UTF-8
    std::filesystem::path path;
    FileDecision decision = FileDecision::Translate;
    std::string reason;
    std::string legacy_encoding;        // the encoding it was read from; empty for Unicode
    std::string content;                // Translate: the text, trimmed
    std::vector<std::string> cue_texts; // Translate: what would be sent
    std::string output_name;
};

struct PlannedFolder
{
    std::filesystem::path folder;
    long long earlier_outputs = 0;
    std::vector<PlannedFile> files; // empty for a folder that holds earlier outputs only
};

// Everything a run will do, found by reading the tree once; nothing is sent or written.
struct RunPlan
{
    CheckedRequest request;
    std::vector<UnlistedFolder> unlisted;
    // Folders holding source files in walk order, then those holding only earlier outputs.
    std::vector<PlannedFolder> folders;
};

// Walks the checked request's root and reads every source file.
[[nodiscard]] RunPlan plan_run(const CheckedRequest& request);

} // namespace engine
