#include "cli/console.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

namespace cli {

// Standard output and error stay in text mode: every line ends in CR LF, on the console and in
// a redirected log file alike, as Windows tools write them.
void prepare_console()
{
    SetConsoleOutputCP(CP_UTF8);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err != INVALID_HANDLE_VALUE && GetConsoleMode(err, &mode))
        SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool stderr_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace cli
