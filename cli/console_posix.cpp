#include "cli/console.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

void prepare_console() {}

bool stderr_is_terminal()
{
    return isatty(fileno(stderr)) != 0;
}

} // namespace cli
