#pragma once

#include <random>
#include <string>

namespace test_support {

enum class Script
{
    English,
    Vietnamese,
    Chinese,
};

// A film of `cues` cues as an .srt text, reproducibly random: 3 to 14 words of English or
// Vietnamese, or 6 to 24 Chinese characters, each cue with its number and time line.
inline std::string film(Script script, int cues, unsigned seed = 1500)
{
    static const char* const english[] = {"the",    "night", "was",   "cold",  "and",   "we",
                                          "walked", "home",  "quiet", "river", "light", "friend",
                                          "never",  "again", "said",  "you",   "know",  "what"};
    static const char* const vietnamese[] = {
        "đêm",  "ấy",   "lạnh", "và",   "chúng", "tôi", "đi",    "bộ",  "về",  "nhà",
        "dòng", "sông", "yên",  "lặng", "người", "bạn", "không", "bao", "giờ", "nữa"};
    static const char* const chinese[] = {"夜", "里", "很", "冷", "我", "们", "走", "回", "家",
                                          "河", "水", "安", "静", "朋", "友", "从", "不", "再",
                                          "说", "你", "知", "道", "什", "么", "意", "思"};
    std::mt19937 random(seed);
    std::string s;
    for (int i = 1; i <= cues; ++i) {
        std::string text;
        if (script == Script::Chinese) {
            std::uniform_int_distribution<int> length(6, 24);
            std::uniform_int_distribution<std::size_t> pick(0, std::size(chinese) - 1);
            for (int n = length(random); n > 0; --n)
                text += chinese[pick(random)];
            text += "。";
        } else {
            const auto* const words = script == Script::English ? english : vietnamese;
            const std::size_t count =
                script == Script::English ? std::size(english) : std::size(vietnamese);
            std::uniform_int_distribution<int> length(3, 14);
            std::uniform_int_distribution<std::size_t> pick(0, count - 1);
            for (int n = length(random); n > 0; --n)
                text += (text.empty() ? "" : " ") + std::string(words[pick(random)]);
            text += ".";
        }
        s += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\n" + text + "\n\n";
    }
    return s;
}

} // namespace test_support
