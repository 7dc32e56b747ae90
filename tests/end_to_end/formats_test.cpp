/*
 * Writes a small tree of subtitle files to disk, runs the whole batch over it against a fake
 * service on this machine, and compares the outputs byte for byte. The same helpers build a source
 * and its expected output, so whatever they hold outside their arguments must survive the run
 * unchanged. After the outputs, the test reads the recorded log for what was left out and counted.
 * Last, it goes through the requests the fake received to see that no markup was sent.
 */
#include "batch/batch_run.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_tree.h"
#include "text/unicode.h"
#include "translation_client/google_web/google_client.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Starts with a byte order mark and ends its lines in CRLF. It heads both source and expected
// output, so losing either, or touching the Comment row, fails the comparison.
const std::string ASS_HEAD =
    "\xEF\xBB\xBF[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize\r\nStyle: Default,Arial,20\r\n\r\n[Events]\r\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
    "Comment: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,Typeset by Anna\r\n";

// Only three of the four rows take text. The leading {\an8} stands outside `first`, so "[vi]" is
// expected after that tag, and the drawing row must come back as it went in.
std::string ass_events(std::string_view first, std::string_view second, std::string_view third)
{
    return "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Anna,0,0,0,,{\\an8}" + std::string(first) +
           "\r\nDialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,," + std::string(second) +
           "\r\nDialogue: 1,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\p1}m 0 0 l 10 10{\\p0}\r\n"
           "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,," +
           std::string(third) + "\r\n";
}

// The note, the cue name, the align setting and the voice tag are fixed here, so they are expected
// back untouched.
std::string vtt(std::string_view first, std::string_view second)
{
    return "WEBVTT\n\nNOTE made by hand\n\nintro\n00:01.000 --> 00:02.000 align:left\n<v Anna>" +
           std::string(first) + "\n\n00:02.000 --> 00:03.000\n" + std::string(second) + "\n";
}

// A tree of every format through the real client and the loopback service: each output beside
// its source, in its format, with nothing but the cue text changed.
TEST(EndToEnd, EveryFormatIsTranslatedBesideItsSource)
{
    test_support::FakeService service;
    test_support::TempTree tree;
    tree.write("Show/Ep01.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello 12\nthere\n");
    const std::string ass =
        ASS_HEAD + ass_events("Top 12", "I said {\\i1}never{\\i0} again", "Two\\Nlines");
    tree.write("Show/Ep01.ass", ass);
    tree.write("Show/Ep01b.ass", ass); // repeats Ep01.ass: left out
    tree.write("Show/Ep01.ssa", ass);  // the same events in another format: translated
    tree.write("Show/Ep01.vtt", vtt("Tom &amp; Jerry", "Sing <00:02.500>along"));
    tree.write("Show/Ep01_en.vtt", vtt("Earlier", "output"));

    auto gate = std::make_shared<translation_client::ServiceGate>();
    const translation_client::ClientFactory factory = [&](const std::string& source,
                                                          const std::string& target) {
        translation_client::ClientOptions options;
        options.base_url = service.base_url();
        options.fallback_base_url = service.base_url();
        options.gate = gate;
        return std::make_unique<translation_client::GoogleClient>(source, target, options);
    };
    batch::RunServices services{{factory}, "\r\n"};
    test_support::RecordingObserver recorder;
    // With num2 set, the "12" in a cue is expected as "mười hai", while the numbers in timings and
    // cue headers stay digits.
    batch::run_task(test_support::plan_for(text::path_to_utf8(tree.root()), {.num2 = true}),
                    recorder.observer(), services);
    ASSERT_EQ(recorder.events[recorder.events.size() - 2], "#success");

    // The source has LF and a cue of two lines; the output has the CRLF given in the services and
    // the cue joined by a space.
    EXPECT_EQ(tree.read("Show/Ep01_vi.srt"),
              "1\r\n00:00:01,000 --> 00:00:02,000\r\n[vi] Hello mười hai there\r\n");
    const std::string ass_out =
        ASS_HEAD +
        ass_events("[vi] Top mười hai", "[vi] I said {\\i1}never{\\i0} again", "[vi] Two lines");
    EXPECT_EQ(tree.read("Show/Ep01_vi.ass"), ass_out);
    EXPECT_EQ(tree.read("Show/Ep01_vi.ssa"), ass_out);
    EXPECT_EQ(tree.read("Show/Ep01_vi.vtt"),
              vtt("[vi] Tom &amp; Jerry", "[vi] Sing <00:02.500>along"));
    EXPECT_FALSE(tree.exists("Show/Ep01b_vi.ass"));
    EXPECT_FALSE(tree.exists("Show/Ep01_en_vi.vtt"));

    const auto logged = [&](std::string_view line) {
        return std::any_of(recorder.events.begin(), recorder.events.end(),
                           [&](const std::string& l) { return l.find(line) != std::string::npos; });
    };
    // Six files were written; without Ep01_en.vtt five are counted, so the repeated Ep01b.ass is
    // still among them.
    EXPECT_TRUE(logged("Left out as outputs of earlier runs: Ep01_en.vtt"));
    // A tree of several formats is counted in their common word.
    EXPECT_TRUE(logged("Found 5 subtitle file(s)"));
    // Neither the actor, the voice, the drawing nor a comment went to the service.
    for (const auto& request : service.requests()) {
        for (const auto& text : request.texts) {
            for (const std::string_view kept : {"Anna", "m 0 0", "Typeset", "NOTE", "-->", "\\"})
                EXPECT_EQ(text.find(kept), std::string::npos) << text;
        }
    }
}

} // namespace
