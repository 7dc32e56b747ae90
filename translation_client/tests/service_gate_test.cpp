#include "translation_client/http/requests.h"
#include "translation_client/request_loop.h"
#include "translation_client/service_gate.h"

#include <gtest/gtest.h>

namespace {

using translation_client::Clock;
using translation_client::ServiceGate;

// A failure is evidence against the service only when no text of the failures since the last
// success explains it; the third such failure opens the breaker.
TEST(ServiceGate, TheBreakerCountsOnlyFailuresNoSuspectedTextExplains)
{
    using Keys = std::vector<std::size_t>;
    struct Step
    {
        Keys failed; // empty: a success
        bool open;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one text narrowed down by halves",
         {{{1, 2, 3, 4, 5, 6}, false},
          {{1, 2, 3}, false},
          {{}, false},
          {{2, 3}, false},
          {{3}, false},
          {{3}, false}}},
        {"three requests with nothing in common",
         {{{1, 2}, false}, {{3, 4}, false}, {{5, 6}, true}}},
        {"halves during an outage",
         {{{1, 2, 3, 4}, false}, {{1, 2}, false}, {{1}, false}, {{2}, false}, {{3, 4}, true}}},
        {"a success forgets the suspects",
         {{{1}, false}, {{2}, false}, {{}, false}, {{3}, false}, {{4}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceGate gate;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            if (step.failed.empty())
                gate.on_success();
            else
                EXPECT_EQ(gate.on_request_failed(Clock::now(), step.failed, "HTTP 500", false),
                          step.open);
        }
    }
    ServiceGate gate;
    EXPECT_TRUE(gate.on_request_failed(Clock::now(), {1}, "refused", true)); // connection level
    EXPECT_EQ(gate.closed_reason(Clock::now()), "refused");
}

} // namespace

namespace {

TEST(ServiceGate, AnyRetryAfterBecomesAWaitNoLongerThanTheLongest)
{
    using std::chrono::seconds;
    using translation_client::retry_after_wait;
    const translation_client::Millis longest{10'000};
    const std::pair<seconds, translation_client::Millis> cases[] = {
        {seconds(3), translation_client::Millis(3'000)},
        {seconds(0), translation_client::Millis(0)},
        {seconds(-5), translation_client::Millis(0)},
        {seconds(10), longest},
        {seconds(86'400), longest},
        {seconds::max(), longest}, // as milliseconds, it would overflow
    };
    for (const auto& [sent, wait] : cases)
        EXPECT_EQ(retry_after_wait(sent, longest), wait) << sent.count();
}

} // namespace

namespace {

TEST(ServiceGate, ARateLimitResetReadsAsWholeSeconds)
{
    using std::chrono::seconds;
    const std::pair<const char*, std::optional<seconds>> cases[] = {
        {"1s", seconds(1)},     {"6m0s", seconds(360)},    {"20ms", seconds(1)},
        {"1.5s", seconds(2)},   {"1h2m3s", seconds(3723)}, {"", std::nullopt},
        {"soon", std::nullopt}, {"5", std::nullopt},       {"999999h", std::nullopt},
    };
    for (const auto& [header, wait] : cases)
        EXPECT_EQ(translation_client::parse_rate_reset(header), wait) << header;
}

} // namespace

namespace {

// What flies at once: a 429 halves it once for the requests sent together, down to 1; 20
// answers in a row grow it by one, up to the number set; setting another starts again.
TEST(ServiceGate, InFlightHalvesOnA429AndGrowsBackAfterTwentyAnswers)
{
    translation_client::ServiceGate gate;
    const auto lock = gate.lock();
    EXPECT_FALSE(gate.concurrent()); // the free service's: one at a time
    gate.set_parallel(4);
    EXPECT_TRUE(gate.concurrent());
    std::vector<std::size_t> sent;
    for (int i = 0; i < 4; ++i)
        sent.push_back(gate.take_off());
    EXPECT_FALSE(gate.slot_free());
    gate.on_too_many(sent[2]);
    gate.on_too_many(sent[3]); // the same burst: no second halving
    EXPECT_EQ(gate.in_flight_limit(), 2U);
    for (int i = 0; i < 4; ++i)
        gate.land();
    gate.on_too_many(gate.take_off());
    gate.land();
    gate.on_too_many(gate.take_off());
    gate.land();
    EXPECT_EQ(gate.in_flight_limit(), 1U); // never below 1
    EXPECT_EQ(gate.too_many_seen(), 4U);
    const std::pair<int, std::size_t> growth[] = {{19, 1}, {1, 2}, {20, 3}, {20, 4}, {40, 4}};
    for (const auto& [answers, limit] : growth) {
        for (int i = 0; i < answers; ++i)
            gate.on_success();
        EXPECT_EQ(gate.in_flight_limit(), limit);
    }
    gate.on_too_many(gate.take_off());
    gate.land();
    EXPECT_EQ(gate.in_flight_limit(), 2U);
    gate.set_parallel(4); // the same number: what was learned holds
    EXPECT_EQ(gate.in_flight_limit(), 2U);
    gate.set_parallel(8);
    EXPECT_EQ(gate.in_flight_limit(), 8U);
}

} // namespace
