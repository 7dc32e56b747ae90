#include "translation_client/answers.h"
#include "translation_client/client.h"

#include <gtest/gtest.h>

namespace {

using translation_client::parse_multi_answer;
using translation_client::parse_single_answer;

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

TEST(PercentEncoding, EncodesEveryByteOutsideTheUnreservedSet)
{
    EXPECT_EQ(translation_client::percent_encode("a b\n=&\u4E2D~"), "a%20b%0A%3D%26%E4%B8%AD~");
}

} // namespace
