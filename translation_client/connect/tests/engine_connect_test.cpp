// Connecting to a keyed engine before a run: a Stop cuts it short, even in the middle of a request.
#include "tests/fake_service/fake_keyed_service.h"
#include "tests/support/process.h"
#include "translation_client/connect/engine_connect.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(EngineConnect, AStopEndsTheConnectionWithoutWaitingForTheServer)
{
    test_support::FakeKeyedService service("connect-key:fx");
    const translation_client::EngineChoice choice{translation_client::EngineId::LibreTranslate, "",
                                                  service.base_url()};
    auto control = std::make_shared<translation_client::RunControl>();
    control->request_stop();
    EXPECT_THROW((void)translation_client::connect_engine(choice, control),
                 translation_client::Stopped);
    EXPECT_TRUE(service.requests().empty()); // stopped before: nothing asked

    control->reset();
    service.set_latency(3s);
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        control->request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW((void)translation_client::connect_engine(choice, control),
                 translation_client::Stopped);
    stopper.join();
    // Abandoned, not waited out: the server would have answered after 3 s. (Wine's WinHTTP
    // finishes a call whose handle another thread closed; Windows ends it.)
    if (!test_support::running_under_wine()) {
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
    }
    service.set_latency(0ms);
}

} // namespace
