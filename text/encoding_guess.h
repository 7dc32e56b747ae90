#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// What a decoded text looks like to a reader of subtitles: letters in one script (ASCII Latin
// aside), digits, punctuation, line ends. Every count is of code points above ASCII.
struct Plausibility
{
    std::size_t letters = 0;   // letters and marks
    std::size_t odd = 0;       // controls, unassigned, private use, symbols of no subtitle
    std::size_t mixed = 0;     // letters of another script inside a word, or outside the file's
    std::size_t all_upper = 0; // letters in words of 3+ letters that hold no ASCII letter (Latin)
    // Words of a small letter and then a capital above ASCII ("пРИВЕТ"): what KOI8-R and
    // windows-1251 make of each other's capitalised words, their small and capital halves
    // being swapped.
    std::size_t case_breaks = 0;
    std::string script; // the file's own script, by ICU's short name ("Latn", "Cyrl", ...)

    // Whether a reader would take the text for what it says: nothing odd, nothing mixed, hardly
    // a capital inside a word, and Latin text that is not made of words wholly outside ASCII
    // (Cyrillic read as Latin-1).
    [[nodiscard]] bool reads_well() const;
};

[[nodiscard]] Plausibility judge_text(std::string_view utf8);

struct GuessedText
{
    std::string encoding; // one of SOURCE_ENCODINGS
    std::string text;     // decoded, UTF-8
};

// One detector's view of a candidate, for the table the decision is made from.
struct Candidate
{
    std::string encoding;    // one of SOURCE_ENCODINGS
    bool uchardet = false;   // uchardet named it
    int icu_confidence = 0;  // ICU's confidence, 0 when ICU did not name it
    bool decodes = false;    // every byte is defined in it
    bool reads_well = false; // judge_text on its decoding
    std::size_t letters = 0; // judge_text's letters above ASCII
    std::string script;      // judge_text's script of the file
    std::string text;
};

// The candidates for bytes that are not UTF-8: uchardet's answer and ICU's matches, each
// mapped onto SOURCE_ENCODINGS (an answer outside them counts as none), decoded and judged.
[[nodiscard]] std::vector<Candidate> encoding_candidates(std::string_view bytes);

// The legacy encoding of `bytes` when the detectors and the decoded text agree well enough that
// a wrong reading is out of the question; nullopt otherwise. A refusal is always preferred to
// mojibake in an output.
[[nodiscard]] std::optional<GuessedText> guess_legacy_encoding(std::string_view bytes);

} // namespace text
