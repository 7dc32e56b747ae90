#pragma once

#include <string_view>
#include <vector>

namespace subtitles {

// The blocks of a SubRip text: pieces between "\n\n" separators, scanned left to right.
[[nodiscard]] std::vector<std::string_view> split_blocks(std::string_view content);

// The cue blocks of a SubRip text: its blocks, each cut again before a text line that holds only
// digits and is directly followed by a time line (a cue whose empty line is missing or holds
// blanks).
[[nodiscard]] std::vector<std::string_view> split_cues(std::string_view content);

// "00:00:01,000 --> 00:00:02,000", also with a dot before the milliseconds, one-digit hours and
// position text after the second time.
[[nodiscard]] bool is_time_line(std::string_view line);

} // namespace subtitles
