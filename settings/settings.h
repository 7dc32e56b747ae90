#pragma once

#include "files/file_io.h"
#include "normalize/run_options.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The parsed settings file: whatever JSON value it held, unchanged.
using Settings = nlohmann::json;

// The values the window keeps between starts: six, and optional ones written only when set.
struct Choices
{
    std::string language = "English";
    std::string target_lang;
    normalize::RunOptions options;
    bool wait_on_block = false;        // "on_block": "wait"; written only when set
    bool bilingual = false;            // "bilingual": true; written only when set
    bool guess_encoding = false;       // "source_encoding": "auto"; written only when set
    std::string engine = "google-web"; // "engine"; written only when another (never a key)
    std::string libretranslate_url{};  // "libretranslate_url"; written only when set
    // The language models' servers and models: "openai_url", "openai_model", "ollama_url",
    // "ollama_model"; each written only when set.
    std::string openai_url{};
    std::string openai_model{};
    std::string ollama_url{};
    std::string ollama_model{};
    std::string glossary{}; // "glossary": the glossary file's path; written only when set
    // "on_block": an engine's name when the run goes on with it after a block (then
    // wait_on_block is false); written only when set.
    std::string on_block_engine{};
    // "parallel": the keyed engines' requests in flight at once, 1 to 16; an advanced setting
    // made in the file only. 0: each engine's own; written only when set.
    std::size_t parallel = 0;
    std::string input_folder{}; // "input_folder": the folder of the last start; written when set
    // "name_style": "language" for outputs named Movie.vi.srt; written only when set.
    bool language_names = false;
    std::string output_dir{};      // "output_dir": where outputs go; written only when set
    std::string source_language{}; // "source_language": a code; written only when not auto
    bool keep_lines = false;       // "keep_lines": true; written only when set
    // "extra_targets": labels of more targets, each with an output of its own; written when set.
    std::vector<std::string> extra_targets{};

    friend bool operator==(const Choices&, const Choices&) = default;
};

struct ConfigLocation
{
    std::filesystem::path dir;
    std::filesystem::path file;
};

// LOCALAPPDATA (nullopt when unset) joined with "VelmoroBatchSRTTranslator"; the home folder
// stands in when it is unset, and a set but empty value leaves the folder relative. From the
// environment, a portable copy's own folder comes first.
[[nodiscard]] ConfigLocation
config_location(const std::optional<std::filesystem::path>& local_app_data,
                const std::filesystem::path& home);
[[nodiscard]] ConfigLocation config_location_from_environment();

// A portable copy keeps its settings (and memory) beside the program: when a file "portable" or
// a folder "data" sits in `program_dir`, the location is that "data" folder.
[[nodiscard]] std::optional<ConfigLocation>
portable_location(const std::filesystem::path& program_dir);

// The parsed file, or the defaults when it is missing, unreadable, not UTF-8, not JSON or
// starts with a byte-order mark. Never throws.
[[nodiscard]] Settings load_config(const std::filesystem::path& config_file);

// The settings in a file's decoded text: the defaults when it starts with a byte-order mark or
// is not JSON. Never throws.
[[nodiscard]] Settings parse_config(std::string_view content);

// The six members read as the window reads them: a missing member or one of another JSON type
// takes its default, and so does everything when the file's value is not an object.
[[nodiscard]] Choices read_choices(const Settings& settings);

// The file's text: six members (and "on_block" when the run is to wait on a block, "bilingual"
// when outputs keep the source text, "source_encoding" when files that are not UTF-8 are read
// by a guess), two-blank indent, LF line ends, no line end after "}".
[[nodiscard]] std::string format_config(const Choices& choices);

// Creates the folder and replaces the file; failures are ignored.
void save_config(const ConfigLocation& location, const Choices& choices,
                 std::string_view line_end = files::PLATFORM_LINE_END) noexcept;

} // namespace settings
