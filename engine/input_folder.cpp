/*
 * Settles which folder a typed text names and records in the result whether it can be used.
 */
#include "engine/input_folder.h"

#include "text/unicode.h"

#include <filesystem>

namespace engine {
namespace fs = std::filesystem;

InputFolder resolve_input_folder(std::string_view typed)
{
    std::error_code ec;
    const auto exists = [&](std::string_view s) {
        // Empty text never counts as existing, so input that trims to nothing ends as Missing.
        return !s.empty() && fs::exists(text::utf8_to_path(std::string(s)), ec);
    };
    InputFolder out;
    out.folder = exists(typed) ? std::string(typed) : std::string(text::trim_whitespace(typed));
    if (!exists(out.folder))
        out.problem = InputProblem::Missing;
    else if (!fs::is_directory(text::utf8_to_path(out.folder), ec))
        out.problem = InputProblem::NotFolder;
    return out;
}

} // namespace engine
