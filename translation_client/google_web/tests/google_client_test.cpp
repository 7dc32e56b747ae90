/*
 * Drives GoogleClient against a fake service on the local machine and checks both the translations
 * and the requests made for them. The fixture holds one FakeService and one ServiceGate; a test
 * sets a fault on the service, makes clients that share the gate and then reads request counts or
 * paths(). Since the gate remembers blocks, refusals and failures from one client to the next, a
 * test that needs a fresh start replaces it before making a client. Short delays keep the real
 * waits small, and two tests measure waits with virtual time.
 */
#include "tests/fake_service/fake_service.h"
#include "tests/support/process.h"
#include "tests/support/virtual_time.h"
#include "translation_client/google_web/google_client.h"
#include "translation_client/http/requests.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using test_support::FakeService;
using test_support::Fault;
using translation_client::BLOCKED_DESCRIPTION;
using translation_client::ClientOptions;
using translation_client::GoogleClient;
using Texts = std::vector<std::string>;

// Takes the expected text from the fake's own rule, so the tests hold no translations of their
// own.
std::string vi(std::string_view text)
{
    return FakeService::translate_text(text, "vi");
}

// Empty texts and texts of plain spaces are expected back unchanged. Other blanks, such as U+3000,
// are not recognized here and have to be compared literally.
Texts expected_for(const Texts& texts)
{
    Texts out;
    for (const auto& t : texts)
        out.push_back(t.find_first_not_of(' ') == std::string::npos ? t : vi(t));
    return out;
}

// Numbers the texts from 1 ("Line number 1.", "Line number 2."), so each differs from the others
// and a translation put in the wrong slot shows.
Texts cue_texts(std::size_t n, std::string_view stem = "Line number")
{
    Texts out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(std::string(stem) + " " + std::to_string(i + 1) + ".");
    return out;
}

class GoogleClientTest : public ::testing::Test
{
protected:
    // Three retry delays mean up to four requests for a text that keeps getting a busy answer.
    // Both hosts point at the one fake, so requests of either client show up in paths(). The gate
    // is read at each call, so a test that replaces it must do so before asking for options or a
    // client.
    ClientOptions options()
    {
        ClientOptions o;
        o.base_url = service.base_url();
        o.fallback_base_url = service.base_url();
        o.retry_delays = {10ms, 20ms, 30ms};
        o.http.connect_timeout = 1000ms;
        o.http.total_timeout = 2000ms;
        o.gate = gate;
        return o;
    }
    // Each call gives a client with no answers of its own yet, while what the gate has learnt
    // carries over.
    GoogleClient client() { return GoogleClient("auto", "vi", options()); }

    // One string a request, as "POST /translate_a/t gtx 18": method, path, client and the number
    // of texts it carried. Joined lines count as one text.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const auto& r : service.requests())
            out.push_back(r.method + " " + r.path + " " + r.client + " " +
                          std::to_string(r.texts.size()));
        return out;
    }

    FakeService service;
    // Shared by every client of a test, as the process gate is in the program.
    std::shared_ptr<translation_client::ServiceGate> gate =
        std::make_shared<translation_client::ServiceGate>(
            translation_client::GatePolicy{.cooldown_steps = {10ms, 30ms, 70ms},
                                           .gap_after_error = 5ms,
                                           .request_gap = 0ms,
                                           .block_duration = 60s,
                                           .breaker_hold = 60s,
                                           .max_retry_after = 50ms});
};

TEST_F(GoogleClientTest, BatchOfTwentyGoesOutAsOneRequestAndBlanksStayLocal)
{
    // Two of the twenty texts are made blank, which leaves the 18 in the expected request.
    Texts texts = cue_texts(20);
    texts[3] = "";
    texts[7] = "   ";
    auto c = client();
    EXPECT_EQ(c.translate_batch(texts), expected_for(texts));
    EXPECT_EQ(paths(), Texts{"POST /translate_a/t gtx 18"});

    service.clear_requests();
    // Written out because expected_for would have the U+3000 text translated.
    EXPECT_EQ(c.translate_batch({"", " \u3000"}), (Texts{"", " \u3000"}));
    EXPECT_EQ(c.translate(" "), " ");
    EXPECT_EQ(service.request_count(), 0U);
}

TEST_F(GoogleClientTest, NonAsciiCjkAndLineFeedsRoundTrip)
{
    // The text with a line feed can stay in the batch, as the multi-text form gives each text its
    // own q.
    const Texts texts{"Xin chào thế giới", "你好，世界 = <b>&</b>", "two\nlines", "emoji 🎬 ok"};
    auto c = client();
    EXPECT_EQ(c.translate_batch(texts), expected_for(texts));
    EXPECT_EQ(c.translate("你好\n世界"), vi("你好\n世界"));
}

TEST_F(GoogleClientTest, SingleTranslationJoinsSegmentsAndSkipsNullHead)
{
    service.set_null_head_segment(true);
    auto c = client();
    EXPECT_EQ(c.translate("First. Second.\nThird"), vi("First. Second.\nThird"));
    EXPECT_EQ(paths(), Texts{"GET /translate_a/single gtx 1"});

    service.clear_requests();
    const std::string long_text(1950, 'x'); // past the GET URL limit once encoded with the rest
    // The added characters encode to 18 bytes (3 for the space, 6 for é, 9 for €), so the query
    // has 1968. With "&q=" and the 67 bytes of path and parameters that is 2038 before the host,
    // over the limit of 2000.
    EXPECT_EQ(c.translate(long_text + " é€"), vi(long_text + " é€"));
    EXPECT_EQ(paths(), Texts{"POST /translate_a/single gtx 1"});
}

TEST_F(GoogleClientTest, RefusedFirstWayFallsBackToJoinedLinesAndRemembersIt)
{
    // The refusal is found out by one POST with 20 texts; the joined request after it counts as a
    // single text.
    service.set_refuse_multi(true);
    const Texts texts = cue_texts(20);
    auto first = client();
    EXPECT_EQ(first.translate_batch(texts), expected_for(texts));
    EXPECT_EQ(paths(), (Texts{"POST /translate_a/t gtx 20", "GET /translate_a/single gtx 1"}));

    service.clear_requests();
    auto later = client(); // the process remembers which way works
    EXPECT_EQ(later.translate_batch(texts), expected_for(texts));
    // A new client skips the refused form because the refusal is kept on the gate.
    EXPECT_EQ(paths(), Texts{"GET /translate_a/single gtx 1"});
}

TEST_F(GoogleClientTest, WrongCountFromFirstWayIsNeverReturnedNorGivesTheWayUp)
{
    service.set_multi_wrong_count(true);
    const Texts texts = cue_texts(5);
    auto c = client();
    EXPECT_EQ(c.translate_batch(texts), expected_for(texts));
    service.set_multi_wrong_count(false);
    // Different texts are needed here: the first five are marked for the joined way in this
    // client, while these still try the multi-text form.
    const Texts others = cue_texts(5, "Other line");
    EXPECT_EQ(c.translate_batch(others), expected_for(others));
    EXPECT_EQ(paths(), (Texts{"POST /translate_a/t gtx 5", "GET /translate_a/single gtx 1",
                              "POST /translate_a/t gtx 5"}));
}

TEST_F(GoogleClientTest, JoinedLinesAreMappedBackByTheirSourceNeverByCount)
{
    service.set_refuse_multi(true);
    using test_support::LineMischief;
    for (const auto mischief :
         {LineMischief::MergeAndSplit, LineMischief::Reorder, LineMischief::ExtraLine}) {
        SCOPED_TRACE(static_cast<int>(mischief));
        service.set_line_mischief(mischief);
        const Texts texts = cue_texts(6);
        // A new client each round, since one that has already answered these texts would not have
        // to send them again.
        auto c = client();
        Texts expected = expected_for(texts);
        if (mischief == LineMischief::ExtraLine)
            expected.back() += " [extra]"; // an added line is folded into the last one
        EXPECT_EQ(c.translate_batch(texts), expected);
    }
}

TEST_F(GoogleClientTest, JoinedLinesThatComeBackMergedAreSplitInHalves)
{
    // Puts the chunk on the joined way at the cost of one refused request, the first 1 in the sum
    // below.
    service.set_refuse_multi(true);
    service.set_merge_lines(true);
    const Texts texts = cue_texts(4);
    auto c = client();
    Texts expected;
    for (const auto& t : texts)
        expected.push_back(vi(t));
    EXPECT_EQ(c.translate_batch(texts), expected);
    // 4 joined, then 2 + 2 joined, then each alone.
    EXPECT_EQ(service.request_count(), 1U + 1U + 2U + 4U);
}

TEST_F(GoogleClientTest, LargeBatchesAreSplitBySizeAndRefusedSizesInHalves)
{
    // Each text has 303 or 304 characters, 6071 in all, so 4500 to a request makes two requests.
    const Texts texts = cue_texts(20, std::string(300, 'a'));
    auto c = client();
    EXPECT_EQ(c.translate_batch(texts), expected_for(texts));
    std::size_t sent = 0;
    for (const auto& r : service.requests()) {
        EXPECT_LE(translation_client::request_chars(r.texts), 4500U); // the service's limit
        sent += r.texts.size();
    }
    EXPECT_EQ(sent, 20U);
    EXPECT_EQ(service.request_count(), 2U);

    service.clear_requests();
    // Eight texts of 203 characters come to 1624 bytes, over this limit, so the batch cannot pass
    // as one request.
    service.set_max_request_bytes(1200);
    EXPECT_EQ(c.translate_batch(cue_texts(8, std::string(200, 'b'))),
              expected_for(cue_texts(8, std::string(200, 'b'))));
    EXPECT_GT(service.request_count(), 2U);
}

TEST_F(GoogleClientTest, TransientFailuresAreRetriedThenSucceed)
{
    // A busy answer is tried again after the retry delays; a dropped connection is weighed by a
    // probe first, which gets its answer here, and then tried once more at once.
    for (const auto& [fault, times] :
         {std::pair{Fault::TooManyRequests, 2}, {Fault::ServerError, 2}, {Fault::Drop, 1}}) {
        // Cleared each round so that the count below covers one fault: two busy answers and a
        // success make 3, and so do a drop, its probe and the second try.
        service.clear_requests();
        service.fail_next(fault, times);
        auto c = client();
        EXPECT_EQ(c.translate("Hello"), vi("Hello"));
        EXPECT_EQ(service.request_count(), 3U);
    }
}

TEST_F(GoogleClientTest, OneTextTheServiceRefusesIsThatTextsFailureOnly)
{
    // The requests add up to 8: one for 1-5, one for 1-2, one for 3-5, four for text 3 alone and
    // one for 4-5.
    service.set_poison_text("Line number 3.");
    const Texts texts = cue_texts(5);
    auto c = client();
    try {
        (void)c.translate_batch(texts);
        FAIL() << "no error";
    } catch (const translation_client::ServiceUnavailable&) {
        FAIL() << "one refused text closed the service";
    } catch (const translation_client::Error& e) {
        EXPECT_EQ(std::string(e.what()), "HTTP 500 from " + service.base_url().substr(7));
    }
    // 1-5 fails, 1-2 goes through, 3-5 fails, 3 alone fails with its three quick retries, 4-5
    // goes through.
    EXPECT_EQ(service.request_count(), 8U);
    // Every other text still goes through, and the refused one keeps failing on its own.
    for (int round = 0; round < 3; ++round) {
        for (const auto& t : texts) {
            if (t == "Line number 3.")
                EXPECT_THROW((void)c.translate(t), translation_client::Error);
            else
                EXPECT_EQ(c.translate(t), vi(t));
        }
    }
    // New texts still go through, so the repeated failures of one text have not closed the gate.
    EXPECT_EQ(c.translate_batch({"a", "b"}), (Texts{vi("a"), vi("b")}));
}

TEST_F(GoogleClientTest, AHalfAnsweredBeforeAnOutageIsNeverSentAgain)
{
    // 1-4 fails on text 3, 1-2 is answered, and the service blocks before 3-4 gets through.
    service.set_poison_text("Line number 3.");
    service.set_block_after(2);
    const Texts texts = cue_texts(4);
    auto c = client();
    EXPECT_THROW((void)c.translate_batch(texts), translation_client::ServiceUnavailable);
    service.set_block_after(-1);
    service.set_poison_text("");
    service.clear_requests();
    {
        // Reopens the gate by hand instead of waiting out the 60 s block; the lock is held while
        // its state changes.
        const auto lock = gate->lock();
        gate->reopen();
    }
    // A separate flag: if it stayed set, the next batch would go to dict-chrome-ex and not to gtx.
    gate->gtx_blocked = false;
    // The batch comes back complete although the first two texts are not sent, so their answers
    // must come from what the client kept.
    EXPECT_EQ(c.translate_batch(texts), expected_for(texts));
    for (const auto& r : service.requests())
        for (const auto& t : r.texts)
            EXPECT_TRUE(t != texts[0] && t != texts[1]) << t << " was sent again";
}

TEST_F(GoogleClientTest, ServiceFailingEveryTextOpensTheBreaker)
{
    // Far more faults than the test has requests, so no success comes between the failures.
    service.fail_next(Fault::ServerError, 1000);
    auto c = client();
    EXPECT_THROW((void)c.translate("one"), translation_client::Error);
    EXPECT_THROW((void)c.translate("two"), translation_client::Error);
    // Two texts with four requests each, the first try and three retries.
    EXPECT_EQ(service.request_count(), 8U);
    // The third different text that fails with no success between: out of reach.
    EXPECT_THROW((void)c.translate("three"), translation_client::ServiceUnavailable);
    // Now every call fails at once, for every client of the process.
    EXPECT_THROW((void)client().translate_batch({"a", "b"}),
                 translation_client::ServiceUnavailable);
    // The third text added four requests; the batch from the new client added none.
    EXPECT_EQ(service.request_count(), 12U);

    // The same text failing twice is still one text.
    gate = std::make_shared<translation_client::ServiceGate>(gate->policy());
    // Made after the gate was replaced, so it starts with no failures counted. One text failing
    // three times and another failing once make two texts, below the three that put the service
    // out of reach.
    auto again = client();
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW((void)again.translate("same"), translation_client::Error);
    EXPECT_THROW((void)again.translate("other"), translation_client::Error);
}

TEST_F(GoogleClientTest, ConnectionFailuresForEveryTextAreALostNetwork)
{
    auto o = options();
    o.base_url = "http://127.0.0.1:1"; // nothing listens there
    o.fallback_base_url = o.base_url;
    GoogleClient offline("auto", "vi", o);
    // The second call must give the same reason as the first, whether or not it gets as far as a
    // request.
    for (int i = 0; i < 2; ++i) {
        try {
            (void)offline.translate("Hello");
            ADD_FAILURE() << "translated offline";
        } catch (const translation_client::ServiceUnavailable& e) {
            EXPECT_EQ(e.why, translation_client::Unreachable::Network);
        }
    }
}

TEST_F(GoogleClientTest, TimeoutsAreBounded)
{
    // Longer than the 300 ms total timeout set below, so each slowed request ends in a timeout.
    service.set_slow_delay(1500ms);
    service.fail_next(Fault::Slow, 4);
    auto o = options();
    o.http.total_timeout = 300ms;
    GoogleClient c("auto", "vi", o);
    const auto start = std::chrono::steady_clock::now();
    try {
        (void)c.translate("Hello");
        FAIL() << "no error";
    } catch (const translation_client::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no answer from 127.0.0.1:"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("within 300 ms"), std::string::npos) << e.what();
    }
    // Wine's WinHTTP finishes a call even after its handle was closed; Windows cancels it.
    if (!test_support::running_under_wine()) {
        // Four timeouts of 300 ms and one second to spare make 2.2 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4 * 300ms + 1s);
    }
}

TEST_F(GoogleClientTest, BlockedGtxFallsBackToDictChromeEx)
{
    service.set_block_gtx(true);
    const Texts texts = cue_texts(3);
    auto c = client();
    EXPECT_EQ(c.translate_batch(texts), expected_for(texts));
    EXPECT_EQ(c.translate("One more"), vi("One more"));
    // Only the first batch asks gtx. The single text goes straight to dict-chrome-ex because the
    // gate remembers the block.
    EXPECT_EQ(paths(), (Texts{"POST /translate_a/t gtx 3", "GET /translate_a/t dict-chrome-ex 3",
                              "GET /translate_a/t dict-chrome-ex 1"}));
    // The translation repeats words of the kind a block page uses, so matching the phrase alone
    // would take this answer for a block.
    EXPECT_EQ(c.translate("Said \"unusual traffic\" twice"),
              vi("Said \"unusual traffic\" twice")); // a JSON answer is never a block page
}

TEST_F(GoogleClientTest, BlockPageEverywhereFailsFastWithoutRetries)
{
    // A plain 429 or 503 would be retried and a plain 403 would not; with the block page all three
    // must end the same way.
    for (const int status : {429, 403, 503}) {
        SCOPED_TRACE(status);
        service.clear_requests();
        service.set_block_status(status);
        service.set_block_all(true);
        // The round before left its gate closed, and through that gate nothing would be sent.
        gate = std::make_shared<translation_client::ServiceGate>(gate->policy());
        auto c = client();
        // The first call makes both requests, one to each client; the other two stop at the closed
        // gate, so the total stays at two.
        for (int call = 0; call < 3; ++call) {
            try {
                (void)c.translate_batch({"a", "b"});
                FAIL() << "no error";
            } catch (const translation_client::ServiceUnavailable& e) {
                EXPECT_STREQ(e.what(), BLOCKED_DESCRIPTION);
            }
        }
        EXPECT_EQ(paths(),
                  (Texts{"POST /translate_a/t gtx 2", "GET /translate_a/t dict-chrome-ex 2"}));

        // Another client of the process meets the same closed gate.
        auto other = client();
        EXPECT_THROW((void)other.translate("x"), translation_client::ServiceUnavailable);
        EXPECT_EQ(service.request_count(), 2U);
    }
}

TEST_F(GoogleClientTest, DictChromeExTranslationsSplitAcrossSlotsAreJoined)
{
    // With gtx blocked the texts go by dict-chrome-ex, whose answers are the ones split over slots
    // here.
    service.set_block_gtx(true);
    service.set_block_status(503);
    service.set_split_dict_slots(true);
    const Texts texts = cue_texts(3);
    auto c = client();
    EXPECT_EQ(c.translate_batch(texts), expected_for(texts));
    EXPECT_EQ(c.translate("One more sentence"), vi("One more sentence"));
}

TEST_F(GoogleClientTest, OversizedAnswerIsCutOffAndNotRetried)
{
    service.set_huge_answer(200'000);
    auto o = options();
    // Well under the 200,000 set for the answer, so the limit is what ends the request.
    o.http.max_body_bytes = 64'000;
    GoogleClient c("auto", "vi", o);
    try {
        (void)c.translate("Hello");
        FAIL() << "no error";
    } catch (const translation_client::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "unexpected answer from the service: larger than 64000 bytes from " +
                      service.base_url().substr(7));
    }
    EXPECT_EQ(service.request_count(), 1U);
}

TEST_F(GoogleClientTest, RequestsArePacedFromTheEndOfOneToTheStartOfTheNext)
{
    // Only the gap between requests is set here. This has to come before options(), which hands
    // the gate on to the client.
    gate = std::make_shared<translation_client::ServiceGate>(
        translation_client::GatePolicy{.request_gap = 60ms});
    auto o = options();
    const auto time = std::make_shared<test_support::VirtualTime>();
    o.control = time;
    GoogleClient c("auto", "vi", o);
    for (const char* text : {"one", "two", "three", "four"})
        EXPECT_EQ(c.translate(text), vi(text));
    // 3 × 60 ms: the first request has none before it and so does not wait.
    EXPECT_EQ(time->slept(), 180ms); // three gaps
    // Answered without a request: no wait.
    EXPECT_EQ(c.translate("one"), vi("one"));
    EXPECT_EQ(time->slept(), 180ms);
}

TEST_F(GoogleClientTest, TooManyRequestsSlowsEveryClientDown)
{
    service.set_retry_after(1);
    service.fail_next(Fault::TooManyRequests, 2);
    auto first = client();
    const auto start = std::chrono::steady_clock::now();
    // Two throttled answers wait 50 ms each, as the capped Retry-After is longer than either
    // cooldown step; that gives the 100 ms checked below.
    EXPECT_EQ(first.translate("Hello"), vi("Hello"));
    // Retry-After (1 s) is capped at 50 ms here; the cooldown steps are 10 and 30 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(service.request_count(), 3U);
}

TEST_F(GoogleClientTest, UnexpectedAnswerAndNetworkFailuresCarryTheirDescription)
{
    service.fail_next(Fault::NotJson); // once: asked again, and answered
    EXPECT_EQ(client().translate("Hello"), vi("Hello"));
    // An unreadable answer is asked for again once, so two in a row are needed to make the call
    // fail.
    service.fail_next(Fault::NotJson, 2);
    auto c = client();
    try {
        (void)c.translate("Hello");
        FAIL() << "no error";
    } catch (const translation_client::Error& e) {
        EXPECT_STREQ(e.what(), "unexpected answer from the service: an HTML page instead of JSON");
    }

    auto o = options();
    o.base_url = "http://127.0.0.1:1"; // nothing listens there
    // A gate of its own with the default policy, so failures counted in the first part do not
    // matter here.
    o.gate = std::make_shared<translation_client::ServiceGate>();
    // The clock moves only by the client's own waits, however slow a refusal is on the host.
    const auto time = std::make_shared<test_support::VirtualTime>();
    o.control = time;
    GoogleClient offline("auto", "vi", o);
    try {
        (void)offline.translate("Hello");
        FAIL() << "no error";
    } catch (const translation_client::Error& e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }
    EXPECT_LT(time->slept(), 1s); // refused: none of the retry delays (1 s and more) waited
}

TEST(ClientEnvironment, BaseUrlOverrideReplacesEveryHost)
{
    test_support::set_env("VELMORO_TRANSLATE_URL", "http://127.0.0.1:9/mirror/");
    const auto o = translation_client::options_from_environment();
    // Removed before the checks, so the last call to options_from_environment sees the defaults
    // and later tests are not affected.
    test_support::set_env("VELMORO_TRANSLATE_URL", std::nullopt);
    EXPECT_EQ(o.base_url, "http://127.0.0.1:9/mirror");
    EXPECT_EQ(o.fallback_base_url, "http://127.0.0.1:9/mirror");
    EXPECT_EQ(translation_client::options_from_environment().base_url,
              "https://translate.googleapis.com");
    EXPECT_TRUE(translation_client::client_available());
    EXPECT_EQ(translation_client::supported_languages().size(), 133U);
}

} // namespace

namespace {

using Answers = std::vector<std::pair<std::string, std::string>>;

TEST_F(GoogleClientTest, AnAnswerCoveringPartOfItsTextIsRefusedAndNeverHandedOn)
{
    // The answer covers the first segment alone: a text of two sentences comes back incomplete,
    // while a text of one sentence is whole.
    service.set_line_mischief(test_support::LineMischief::FirstSegment);
    auto c = client();
    Answers handed_on;
    c.set_answer_sink(
        [&](const Answers& a) { handed_on.insert(handed_on.end(), a.begin(), a.end()); });
    EXPECT_THROW((void)c.translate("First sentence. Second sentence."), translation_client::Error);
    EXPECT_EQ(c.translate("One sentence."), vi("One sentence."));
    // The sink receives the complete pair and nothing of the failed text.
    EXPECT_EQ(handed_on, (Answers{{"One sentence.", vi("One sentence.")}}));
}

TEST_F(GoogleClientTest, ATextOverTheLimitGoesInPiecesAndAHugeOneNotAtAll)
{
    ClientOptions o = options();
    // Leaves 39 characters for a piece. The first sentence has 28 with its space and the next
    // would bring it to 52, so the cut falls there; the last two sentences together have 32 and
    // stay in one piece.
    o.limits.max_request_chars = 40;
    GoogleClient c("auto", "vi", o);
    const std::string text = "The first sentence is here. The second one follows. A third.";
    const std::string translated = c.translate_batch({text}).front();
    std::vector<Texts> sent;
    for (const auto& r : service.requests())
        sent.push_back(r.texts);
    EXPECT_EQ(sent, (std::vector<Texts>{{"The first sentence is here. "},
                                        {"The second one follows. A third."}}));
    // The space after the first sentence travels with its piece, so the translated pieces join
    // without anything added between them.
    EXPECT_EQ(translated,
              vi("The first sentence is here. ") + vi("The second one follows. A third."));
    EXPECT_EQ(c.requests_for({text}), 2U);

    service.clear_requests();
    // One character over the maximum, so the text is turned down before any request, and
    // requests_for counts none for it.
    const std::string huge(translation_client::MAX_TEXT_CHARS + 1, 'a');
    try {
        (void)c.translate(huge);
        ADD_FAILURE() << "a huge text was translated";
    } catch (const translation_client::Error& e) {
        EXPECT_STREQ(e.what(), "the text is too long to translate (20001 characters; at most "
                               "20000)");
    }
    EXPECT_EQ(service.request_count(), 0U);
    EXPECT_EQ(c.requests_for({huge}), 0U);
}

} // namespace
