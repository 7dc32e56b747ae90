#pragma once

#include <filesystem>
#include <optional>

namespace settings {

// An environment variable as a path: nullopt when unset, an empty path when set but empty.
// One source file per platform.
[[nodiscard]] std::optional<std::filesystem::path> environment_path(const char* name);

// The folder of the running program; empty when the system cannot tell.
[[nodiscard]] std::filesystem::path program_directory();

// The variable that names the user's home folder on this platform.
extern const char* const HOME_VARIABLE;

} // namespace settings
