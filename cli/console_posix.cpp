#include "cli/console.h"

#include <csignal>
#include <cstdio>
#include <signal.h>
#include <unistd.h>

namespace cli {

void prepare_console() {}

namespace {

translation_client::RunControl* stoppable = nullptr;

extern "C" void on_interrupt(int signal_number)
{
    stoppable->request_stop_from_signal();
    std::signal(signal_number, SIG_DFL); // the next one ends the program
}

} // namespace

void stop_on_interrupt(translation_client::RunControl& control)
{
    stoppable = &control;
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM})
        sigaction(signal_number, &action, nullptr);
}

bool stderr_is_terminal()
{
    return isatty(fileno(stderr)) != 0;
}

} // namespace cli
