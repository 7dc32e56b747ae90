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

} // namespace settings
