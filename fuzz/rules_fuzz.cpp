// apply_rules over any valid text with any switches.
#include "fuzz/fuzz_check.h"
#include "normalize/number_words.h"
#include "text/utf8.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the switches and the rest is the text, which is why an empty input is
    // turned away above.
    const normalize::RunOptions options = options_from_byte(data[0]);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text::find_utf8_error(input))
        return 0;
    const std::string out = normalize::apply_rules(input, options);
    FUZZ_CHECK(!text::find_utf8_error(out).has_value());
    // Switches equal to the default ones must give the text back byte for byte.
    if (options == normalize::RunOptions{})
        FUZZ_CHECK(out == input);
    return 0;
}
