#pragma once

#include <string>
#include <string_view>

namespace subtitles {

// A cue text cut into the markup that wraps it and the text inside, which alone is translated:
// prefix + inner + suffix is the cue text, up to the blank that joins lines which each carried
// the same wrapper.
struct Wrapped
{
    std::string prefix; // leading {\...} override blocks, then the wrapper's opening tag
    std::string inner;
    std::string suffix; // the wrapper's closing tag
};

// Leading {\...} blocks are set aside; so is one <i>, <b>, <u> or <font ...> wrapper (any letter
// case) that opens the rest and closes at its end, when no other tag is left inside once each
// "</x> <x...>" of that very tag is joined into one blank. Anything else stays in the inner text.
[[nodiscard]] Wrapped unwrap(std::string_view cue_text);

} // namespace subtitles
