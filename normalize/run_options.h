#pragma once

namespace normalize {

// The four switches of a run, applied in this order.
struct RunOptions
{
    bool num4 = false;  // four-digit numbers to Vietnamese words
    bool num3 = false;  // three-digit numbers
    bool num2 = false;  // two-digit numbers
    bool clean = false; // collapse whitespace runs to one blank and trim

    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

} // namespace normalize
