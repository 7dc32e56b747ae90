#include "cli/console.h"

#include <atomic>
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

namespace {

translation_client::RunControl* stoppable = nullptr;
std::atomic<bool> asked_once{false};

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (asked_once.exchange(true))
        return FALSE; // the second one ends the program, as without the handler
    stoppable->request_stop();
    return TRUE;
}

} // namespace

void stop_on_interrupt(translation_client::RunControl& control)
{
    stoppable = &control;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool stderr_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace cli
