// Answer shapes as the service sends them. The single-text shapes are the captures of the
// service notes; the split-slot and transliteration shapes come from the answers that public
// clients of these endpoints record in their own tests and issue reports.
#include "translation_client/answers.h"
#include "translation_client/client.h"
#include "translation_client/engines.h"
#include "translation_client/http/requests.h"

#include <gtest/gtest.h>

namespace {

using translation_client::parse_multi_answer;
using translation_client::parse_single_answer;

TEST(Requests, AHostIsShownWithoutTheUserAndPasswordOfItsAddress)
{
    EXPECT_EQ(translation_client::host_of("http://bob:secret@host:5000/translate"), "host:5000");
    EXPECT_EQ(translation_client::host_of("https://user@example.org"), "example.org");
    EXPECT_EQ(translation_client::host_of("http://127.0.0.1:8080/v1"), "127.0.0.1:8080");
    const std::pair<const char*, const char*> stripped[] = {
        {"http://bob:secret@host:5000/translate", "http://host:5000/translate"},
        {"https://user@example.org", "https://example.org"},
        {"https://a@b:c@example.org/x@y", "https://example.org/x@y"},
        {"http://127.0.0.1:8080/v1?to=a@b", "http://127.0.0.1:8080/v1?to=a@b"},
        {"", ""},
    };
    for (const auto& [url, shown] : stripped)
        EXPECT_EQ(translation_client::without_userinfo(url), shown) << url;
}

// A key goes over https anywhere, over plain http to this machine only.
TEST(Requests, AKeyGoesOverPlainHttpOnlyToThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://api.deepl.com", true},
        {"HTTPS://libre.example.org:5000", true},
        {"http://127.0.0.1:5000", true},
        {"http://127.10.0.3/v1", true},
        {"http://localhost:11434", true},
        {"http://LocalHost", true},
        {"http://[::1]:8080/v1", true},
        {"http://bob:pw@127.0.0.1:5000", true},
        {"http://192.168.1.20:5000", false},
        {"http://libre.example.org", false},
        {"http://127.0.0.1.example.org", false}, // a name that only starts like loopback
        {"http://127.0.0.1@evil.example.org", false},
        {"http://localhost.example.org", false},
        {"http://[::2]", false},
        {"ftp://127.0.0.1", false},
        {"127.0.0.1:5000", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(translation_client::key_may_go_to(url), allowed) << url;
}

TEST(Requests, AShortKeyShowsNoneOfItsCharacters)
{
    EXPECT_EQ(translation_client::key_tail("abcd"), "\u2026");
    EXPECT_EQ(translation_client::key_tail("k3y-S3CRET-value-9fQz:fx"), "\u2026z:fx");
    EXPECT_EQ(
        translation_client::key_tail("\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9abc\u00E9"),
        "\u2026abc\u00E9");
}

TEST(SingleAnswer, JoinsTheCapturedSegmentShapes)
{
    EXPECT_EQ(parse_single_answer(
                  R"([[["Bonjour","Hello",null,null,10]],null,"en",null,null,null,null,[]])"),
              "Bonjour");
    EXPECT_EQ(
        parse_single_answer(
            R"([[["Gi\u00e1m s\u00e1t\n","Monitoring\n",null,null,3],["\u0110\u00e1m m\u00e2y AI","Cloud AI",null,null,3]],null,"en",null,null,null,0.79812336,[],[["en"],null,[0.79812336],["en"]]])"),
        "Giám sát\nĐám mây AI");
    EXPECT_EQ(
        parse_single_answer(
            R"([[["Weather in the next two hours","未来两小时天气",null,null,3,null,null,[[null,"offline"]]]],null,"zh-CN",null,null,null,null,[]])"),
        "Weather in the next two hours");
    EXPECT_EQ(parse_single_answer(R"([[[null,"x"],["a \u003d b \u003c\u003e \u0026","a"]]])"),
              "a = b <> &");
}

TEST(SingleAnswer, RejectsOtherShapesWithADescription)
{
    struct Case
    {
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"<html><title>Error</title></html>",
         "unexpected answer from the service: an HTML page instead of JSON"},
        {"", "unexpected answer from the service: empty body"},
        {"[[\"a\"", "unexpected answer from the service: not JSON"},
        {"{\"a\":1}", "unexpected answer from the service: no list of segments"},
        {"[null,null,\"en\"]", "unexpected answer from the service: no list of segments"},
        {"[[\"a\"]]", "unexpected answer from the service: a segment that is not a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            (void)parse_single_answer(c.body);
            ADD_FAILURE() << "accepted";
        } catch (const translation_client::Error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(MultiAnswer, AcceptsAlignedShapesOnly)
{
    EXPECT_EQ(parse_multi_answer(R"([["Bonjour","en"],["Monde","en"]])", 2),
              (std::vector<std::string>{"Bonjour", "Monde"}));
    EXPECT_EQ(parse_multi_answer(R"(["Bonjour","en"])", 1), std::vector<std::string>{"Bonjour"});
    EXPECT_EQ(parse_multi_answer(R"("Bonjour")", 1), std::vector<std::string>{"Bonjour"});
    EXPECT_EQ(parse_multi_answer(R"([["Bonjour","en"]])", 1), std::vector<std::string>{"Bonjour"});

    EXPECT_THROW((void)parse_multi_answer(R"([["a","en"]])", 2), translation_client::Error);
    EXPECT_THROW((void)parse_multi_answer(R"([["a","en"],["b","en"],["c","en"]])", 2),
                 translation_client::Error);
    // A flat single answer must not pass for two plain entries.
    EXPECT_THROW((void)parse_multi_answer(R"(["Bonjour","en"])", 2), translation_client::Error);
    EXPECT_THROW((void)parse_multi_answer(R"([[null,"en"],["b","en"]])", 2),
                 translation_client::Error);
}

TEST(MultiAnswer, JoinsTranslationsSplitAcrossSlots)
{
    // dict-chrome-ex cuts one text's translation into several string slots; with sl=auto the
    // last slot is the detected language (shape reported by clients using that endpoint).
    EXPECT_EQ(parse_multi_answer(R"([["hola ","mundo","en"]])", 1),
              std::vector<std::string>{"hola mundo"});
    EXPECT_EQ(parse_multi_answer(R"(["hola ","mundo","en"])", 1),
              std::vector<std::string>{"hola mundo"});
    EXPECT_EQ(parse_multi_answer(R"([["hola ","mundo","en"],["adi\u00f3s","en"]])", 2),
              (std::vector<std::string>{"hola mundo", "adiós"}));
    // A fixed source language: no detected slot, every slot is text.
    EXPECT_EQ(parse_multi_answer(R"(["hola ","mundo"])", 1, false),
              std::vector<std::string>{"hola mundo"});
    EXPECT_EQ(parse_multi_answer(R"(["hola","adi\u00f3s"])", 2, false),
              (std::vector<std::string>{"hola", "adiós"}));
    EXPECT_THROW((void)parse_multi_answer(R"([["hola ",null,"en"]])", 1),
                 translation_client::Error);
}

TEST(JoinedLinesAnswer, MapsSegmentsBackByTheirSourceText)
{
    using translation_client::parse_joined_lines_answer;
    const std::vector<std::string> sent{"Monitoring", "Cloud AI. Fast.", "Done"};
    // The captured shape: a segment per line end, sentences cut, a romanisation segment last.
    EXPECT_EQ(
        parse_joined_lines_answer(
            R"([[["Gi\u00e1m s\u00e1t\n","Monitoring\n",null,null,3],["\u0110\u00e1m m\u00e2y AI. ","Cloud AI. ",null,null,3],["Nhanh.\n","Fast.\n"],["Xong","Done"],[null,null,"Jian kong"]],null,"en"])",
            sent),
        (std::vector<std::string>{"Giám sát", "Đám mây AI. Nhanh.", "Xong"}));
    // A line feed the service put inside one line's translation becomes a blank.
    EXPECT_EQ(parse_joined_lines_answer(R"([[["a\nb\n","x\n"],["c","y"]]])", {"x", "y"}),
              (std::vector<std::string>{"a b", "c"}));

    struct Case
    {
        const char* name;
        const char* body;
    };
    const Case doubts[] = {
        {"two lines merged in one segment",
         R"([[["A B\n","Monitoring\nCloud AI. Fast.\n"],["C","Done"]]])"},
        {"lines reordered",
         R"([[["B\n","Cloud AI. Fast.\n"],["A\n","Monitoring\n"],["C","Done"]]])"},
        {"a line missing", R"([[["A\n","Monitoring\n"],["B","Cloud AI. Fast."]]])"},
        {"a line more",
         R"([[["A\n","Monitoring\n"],["B\n","Cloud AI. Fast.\n"],["C\n","Done\n"],["D","More"]]])"},
        {"a translation without its source",
         R"([[["A\n"],["B\n","Cloud AI. Fast.\n"],["C","Done"]]])"},
        {"an altered source",
         R"([[["A\n","Monitor\n"],["B\n","Cloud AI. Fast.\n"],["C","Done"]]])"},
    };
    for (const auto& c : doubts) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW((void)parse_joined_lines_answer(c.body, sent),
                     translation_client::MisalignedAnswer);
    }
}

TEST(BlockPage, RecognisedByItsBodyOnAnyStatusButNeverInJson)
{
    using translation_client::is_block_page;
    EXPECT_TRUE(is_block_page("<html><head><title>Sorry...</title></head></html>"));
    EXPECT_TRUE(is_block_page("\n<!DOCTYPE html><body>Our systems have detected unusual traffic "
                              "from your computer network.</body>"));
    EXPECT_TRUE(is_block_page("<html>... automated queries ...</html>"));
    EXPECT_FALSE(is_block_page(R"([[["lưu lượng bất thường",)"
                               R"("unusual traffic"]]])"));
    EXPECT_FALSE(is_block_page("<html>Server Error</html>"));
}

TEST(PercentEncoding, EncodesEveryByteOutsideTheUnreservedSet)
{
    EXPECT_EQ(translation_client::percent_encode("a b\n=&\u4E2D~"), "a%20b%0A%3D%26%E4%B8%AD~");
}

} // namespace

namespace {

TEST(SingleAnswer, SegmentsThatCoverPartOfTheTextSentAreNoAnswer)
{
    const std::string both =
        R"([[["Câu một. ","First sentence. ",null,null,3],["Câu hai.","Second sentence.",null,null,3]],null,"en"])";
    const std::string first_only = R"([[["Câu một. ","First sentence. ",null,null,3]],null,"en"])";
    const std::string romanised_head =
        R"([[[null,null,"ni hao"],["Xin chào","你好",null,null,3]],null,"zh-CN"])";
    EXPECT_EQ(parse_single_answer(both, "First sentence.  Second sentence.\n"),
              "Câu một. Câu hai.");
    EXPECT_EQ(parse_single_answer(romanised_head, "你好"), "Xin chào");
    EXPECT_THROW((void)parse_single_answer(first_only, "First sentence. Second sentence."),
                 translation_client::MisalignedAnswer);
    EXPECT_THROW((void)parse_single_answer(both, "First sentence."),
                 translation_client::MisalignedAnswer);
}

TEST(SplitText, CutsAfterASentenceThenABlankThenAtTheLimit)
{
    struct Case
    {
        const char* text;
        std::size_t max;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"One. Two three four.", 12, {"One. ", "Two three ", "four."}},
        {"Short.", 12, {"Short."}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"你好。世界你好。再见", 6, {"你好。", "世界你好。", "再见"}},
        {"Wait! Who? Me.", 11, {"Wait! Who? ", "Me."}},
        {"é é é é", 3, {"é ", "é ", "é é"}},
        {"", 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(translation_client::split_text(c.text, c.max), c.pieces);
    }
}

} // namespace
