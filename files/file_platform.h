#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

// The file and process facts that differ between platforms; one source file per platform.
namespace files::platform {

// Creates `path`, writes `bytes` and flushes them to the disk; false, with nothing written, when
// anything stands at `path` already. Throws FileError naming `shown` (the file the user asked for).
[[nodiscard]] bool write_new_file_durably(const std::filesystem::path& path, std::string_view bytes,
                                          const std::filesystem::path& shown);

// Puts `from` in the place of `to`, replacing it, and makes the change durable. Throws
// FileError naming `to`.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

[[nodiscard]] unsigned long current_process_id();

// Whether a write failed because the disk (or the user's quota on it) is full.
[[nodiscard]] bool is_out_of_space(std::error_code code);

// False only when no process with this id is running.
[[nodiscard]] bool process_is_running(unsigned long pid);

} // namespace files::platform
