/*
 * Answers the environment and program-folder questions through the C library and the /proc file
 * system.
 */
#include "settings/environment.h"

#include <cstdlib>

namespace settings {

const char* const HOME_VARIABLE = "HOME";

std::optional<std::filesystem::path> environment_path(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::filesystem::path(value);
}

std::filesystem::path program_directory()
{
    std::error_code ec;
    // Linux's link to the running executable; where it cannot be read, the result is empty.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

} // namespace settings
