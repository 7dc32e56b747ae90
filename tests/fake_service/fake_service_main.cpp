// The loopback fake as a program of its own, for tests of installed programs: prints its base
// URL on one line, then serves until standard input closes or `seconds` (default 120) pass.
#include "tests/fake_service/fake_service.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 120;
    test_support::FakeService service;
    std::printf("%s\n", service.base_url().c_str());
    std::fflush(stdout);
    std::thread reader([] {
        while (std::getchar() != EOF) {
        }
    });
    reader.detach();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end && !std::feof(stdin))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
