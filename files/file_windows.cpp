/*
 * Saves bytes on Windows in two steps: a newly created file is written and flushed, then moved
 * over the target with a write-through move that is retried while another program holds the
 * target. Both steps turn their paths into a form that works past MAX_PATH. Errors keep their
 * Windows code in the system category, which is where the disk-full test looks first.
 */
#include "files/file_io.h"
#include "files/file_platform.h"
#include "text/unicode.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <windows.h>

namespace files::platform {
namespace fs = std::filesystem;

bool is_out_of_space(std::error_code code)
{
    if (code.category() == std::system_category())
        return code.value() == ERROR_DISK_FULL || code.value() == ERROR_HANDLE_DISK_FULL;
    return code == std::errc::no_space_on_device;
}

namespace {

[[noreturn]] void fail(DWORD err, const fs::path& shown)
{
    const std::error_code ec(static_cast<int>(err), std::system_category());
    throw FileError(ec.message() + ": '" + text::path_to_utf8(shown) + "'", ec);
}

// Paths past MAX_PATH need the \\?\ form for the calls that do not read the manifest.
std::wstring long_form(const fs::path& p)
{
    std::wstring s = fs::absolute(p).make_preferred().wstring();
    // C:\a becomes \\?\C:\a, while the share path \\server\a loses its two leading backslashes and
    // becomes \\?\UNC\server\a. A path that has the prefix already is left alone.
    if (s.size() >= MAX_PATH && !s.starts_with(L"\\\\?\\"))
        s = s.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + s.substr(2) : L"\\\\?\\" + s;
    return s;
}

} // namespace

bool write_new_file_durably(const fs::path& path, std::string_view bytes, const fs::path& shown)
{
    // CREATE_NEW refuses an existing file in the same step that creates one, and the share mode 0
    // keeps other programs from opening it until the handle is closed.
    HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
            return false;
        fail(err, shown);
    }
    while (!bytes.empty()) {
        // WriteFile counts in 32 bits, so a round sends at most 1 GiB: 2.5 GiB goes out as 1, 1
        // and 0.5.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30U));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            // Read before CloseHandle, which may overwrite the last error.
            const DWORD err = GetLastError();
            CloseHandle(file);
            fail(err, shown);
        }
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file)) {
        const DWORD err = GetLastError();
        CloseHandle(file);
        fail(err, shown);
    }
    CloseHandle(file);
    return true;
}

void replace_file(const fs::path& from, const fs::path& to)
{
    // A player or a virus scanner holding the old output open for a moment makes the move fail
    // with a sharing error: try again briefly before giving up.
    const std::wstring source = long_form(from);
    const std::wstring target = long_form(to);
    // Attempts 0 to 20 make 21 tries with 20 pauses of 50 ms, so a target that stays busy fails
    // after about one second.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        const DWORD err = GetLastError();
        // Access denied can also mean that a folder stands at the target; waiting does not cure
        // that, so it counts as busy only when the target is no folder.
        const bool busy = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
                          (err == ERROR_ACCESS_DENIED && !fs::is_directory(to));
        if (!busy || attempt >= 20)
            fail(err, to);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

unsigned long current_process_id()
{
    return GetCurrentProcessId();
}

bool process_is_running(unsigned long pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED; // running, but another user's
    DWORD code = 0;
    // A process object outlives its process while someone holds a handle to it, so opening it
    // proves nothing yet; the exit code tells whether it has ended.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

} // namespace files::platform
