/*
 * Drives session::run_request from start to finish on small subtitle trees in a temporary folder,
 * with a fake translator in place of a server. What the run reports reaches the recorder as text
 * lines, and the tests compare either the whole list or its last three entries. Together they pin
 * down how a run ends after a failure in planning, after success and after a stop, with
 * "#finished" as the last line each time.
 */
#include "session/guarded_run.h"
#include "tests/support/fake_client.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_tree.h"
#include "text/unicode.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

using Lines = std::vector<std::string>;

class GuardedRun : public ::testing::Test
{
protected:
    // Returns a copy of the recorded lines but does not clear them first, so a test that runs more
    // than once empties the list itself.
    Lines run(const batch::RunServices& services, const session::MemorySetup& memory = {})
    {
        session::run_request({.folder = text::path_to_utf8(tree.root()), .target = "vi"},
                             batch::fallback_catalogue(), recorder.observer(), services, memory);
        return recorder.events;
    }
    batch::RunServices services() { return {{fake.factory()}, "\n"}; }

    test_support::TempTree tree;
    test_support::FakeTranslator fake;
    test_support::RecordingObserver recorder;
};

TEST_F(GuardedRun, AnyExceptionWhilePlanningEndsThroughTheFailure)
{
    tree.write("a.srt", "1\nt\nHello");
    struct Case
    {
        std::function<void()> thrower;
        std::string failure;
    };
    // The first two carry a what() text, which becomes the failure line. An int has none, so the
    // fixed words "unknown error" stand in.
    const Case cases[] = {
        {[] { throw std::runtime_error("cannot convert the name of a folder"); },
         "#failure cannot convert the name of a folder"},
        {[] { throw std::bad_alloc(); }, "#failure std::bad_alloc"},
        {[] { throw 42; }, "#failure unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        recorder.events.clear();
        batch::RunServices s = services();
        // The return after the throw is not reached; it gives the lambda the result type that
        // find_sources needs.
        s.find_sources = [&](const auto&, const auto&, auto*, const auto&) {
            c.thrower();
            return std::vector<batch::SourceGroup>{};
        };
        EXPECT_EQ(run(s), (Lines{c.failure, "#finished"}));
    }
    // All three runs ended before a translator was asked for.
    EXPECT_EQ(fake.clients_created, 0);
}

TEST_F(GuardedRun, AFolderGoneSinceTheCheckEndsThroughTheFailure)
{
    session::run_request({.folder = text::path_to_utf8(tree.root() / "gone"),
                          .target = "vi",
                          .interface_language = "VietNam"},
                         batch::fallback_catalogue(), recorder.observer(), services(), {});
    EXPECT_EQ(recorder.events,
              (Lines{"#failure Vui lòng chọn một thư mục Input hợp lệ!", "#finished"}));
}

TEST_F(GuardedRun, TheMemoryIsOpenedByTheRunAndItsLineComesBeforeTheEnding)
{
    tree.write("in/a.srt", "1\nt\nHello\n\n2\nt\nWorld");
    // The database lies outside the input folder, and its own folder does not exist yet, so the
    // run has to create both.
    const std::filesystem::path file = tree.root() / "appdata" / "memory.sqlite3";
    const auto run_in = [&] {
        recorder.events.clear();
        session::run_request({.folder = text::path_to_utf8(tree.root() / "in"), .target = "vi"},
                             batch::fallback_catalogue(), recorder.observer(), services(), {file});
        return recorder.events;
    };
    Lines first = run_in();
    ASSERT_GE(first.size(), 3U);
    EXPECT_EQ(Lines(first.end() - 3, first.end()),
              (Lines{"Translation memory: 0 of 2 distinct texts came from memory; 2 new "
                     "translations kept.",
                     "#success", "#finished"}));
    EXPECT_TRUE(std::filesystem::exists(file));
    // Emptied so that the last check sees only what the second run sends.
    fake.batches.clear();
    Lines second = run_in();
    EXPECT_EQ(second[second.size() - 3],
              "Translation memory: 2 of 2 distinct texts came from memory; 0 new translations "
              "kept.");
    EXPECT_TRUE(fake.batches.empty());
}

// Stopped after the first slice of a file: the line says what was looked up for the file and
// what the run got translated and kept before the stop.
TEST_F(GuardedRun, AfterAStopTheMemorysLineCountsWhatTheRunLookedUpAndKept)
{
    std::string film;
    // Thirty cues with different texts, so the count of texts looked up is 30.
    for (int i = 1; i <= 30; ++i)
        film += std::to_string(i) + "\nt\nLine " + std::to_string(i) + "\n\n";
    tree.write("in/a.srt", film);
    auto run_services = services();
    const auto control = std::make_shared<translation_client::RunControl>();
    run_services.translation.control = control;
    // The stop is requested from inside the fake's batch hook: of the 30 texts looked up, 20 are
    // translated and kept, and ten are left.
    fake.on_batch = [control] { control->request_stop(); };
    recorder.events.clear();
    session::run_request({.folder = text::path_to_utf8(tree.root() / "in"), .target = "vi"},
                         batch::fallback_catalogue(), recorder.observer(), run_services,
                         {tree.root() / "appdata" / "memory.sqlite3"});
    ASSERT_GE(recorder.events.size(), 3U);
    EXPECT_EQ(Lines(recorder.events.end() - 3, recorder.events.end()),
              (Lines{"Translation memory: 0 of 30 distinct texts came from memory; 20 new "
                     "translations kept.",
                     "#stopped", "#finished"}));
}

} // namespace
