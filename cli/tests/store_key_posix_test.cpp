// --store-key on a terminal: the key typed is not shown. The program runs on a pseudo-terminal
// of the test's own, which shows whatever the terminal echoes.
#include "tests/support/temp_tree.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// What the terminal shows until `until` appears or the program closes it (or 10 s pass).
std::string read_until(int terminal, const std::string& until, std::string shown = {})
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::array<char, 512> buffer{};
    while (std::chrono::steady_clock::now() < deadline &&
           (until.empty() || shown.find(until) == std::string::npos)) {
        pollfd p{terminal, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(terminal, buffer.data(), buffer.size());
        if (n <= 0)
            break; // EIO: the program has closed its side
        shown.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return shown;
}

TEST(StoreKey, AKeyTypedOnATerminalIsNotShown)
{
    const test_support::TempTree home;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_NE(child, -1) << errno;
    if (child == 0) {
        // No store answers here: what matters is what the terminal shows.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmoro-bus", 1);
        setenv("HOME", home.root().c_str(), 1);
        execl(VELMORO_CLI_PATH, VELMORO_CLI_PATH, "--store-key", "deepl",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown = read_until(terminal, "then Enter:");
    ASSERT_NE(shown.find("The DeepL key (not shown as you type it), then Enter:"),
              std::string::npos)
        << shown;
    const std::string key = "typed-S3CRET-key-0123\n";
    ASSERT_EQ(write(terminal, key.data(), key.size()), static_cast<ssize_t>(key.size()));
    shown = read_until(terminal, {}, shown);
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_EQ(shown.find("S3CRET"), std::string::npos) << shown;
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

} // namespace
