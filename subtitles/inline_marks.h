#pragma once

#include "subtitles/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace subtitles {

// What stands in a sent text for the k-th markup inside it, from 1: "{1}". Services keep it
// where it belongs in the sentence.
[[nodiscard]] std::string marker(std::size_t k);

// A translation with its markers made placeholders that no rule touches.
struct HiddenMarks
{
    std::string text;
    bool moved = false; // a marker was lost, repeated or out of order: all were taken out
};

// Each of the `count` markers must stand once, in order; otherwise every one of them is taken
// out and the marks go back at the start of the text.
[[nodiscard]] HiddenMarks hide_markers(std::string_view translation, std::size_t count);

// The text as the format writes it, each placeholder replaced by its mark, or with `moved` every
// mark at the start, in order.
[[nodiscard]] std::string put_marks_back(Format format, std::string_view text,
                                         const std::vector<std::string>& marks, bool moved);

} // namespace subtitles
