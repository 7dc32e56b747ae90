#pragma once

namespace cli {

// Makes the console show the program's UTF-8 text and its progress line's escape codes where it
// needs telling (Windows); does nothing when the streams are not a console.
void prepare_console();

[[nodiscard]] bool stderr_is_terminal();

} // namespace cli
