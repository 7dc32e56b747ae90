#include "settings/environment.h"

#include <string>
#include <windows.h>

namespace settings {

const char* const HOME_VARIABLE = "USERPROFILE";

// Read as UTF-16 from the system, so non-ASCII names survive and a set but empty value is told
// apart from an unset one.
std::optional<std::filesystem::path> environment_path(const char* name)
{
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return std::nullopt;
        return std::filesystem::path();
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide.c_str(), value.data(), size));
    return std::filesystem::path(value);
}

std::filesystem::path program_directory()
{
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (n == 0)
            return {};
        if (n < file.size()) {
            file.resize(n);
            return std::filesystem::path(file).parent_path();
        }
        file.resize(file.size() * 2);
    }
}

} // namespace settings
