#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class InputProblem
{
    None,
    Missing,   // empty, or naming nothing that exists
    NotFolder, // names a file (or another thing that is not a folder)
};

struct InputFolder
{
    std::string folder; // UTF-8, as it will be walked
    InputProblem problem = InputProblem::None;
};

// The folder a typed input names. The text is used as typed when something exists at that path
// (a folder may end in a blank); otherwise with whitespace removed at both ends.
[[nodiscard]] InputFolder resolve_input_folder(std::string_view typed);

} // namespace engine
