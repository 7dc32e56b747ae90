// The strict UTF-8 reader, the decoder of files with a UTF-16 or UTF-32 mark, the description
// of a refused file and the line-end rule.
#include "files/file_io.h"
#include "fuzz/fuzz_check.h"
#include "text/encodings.h"
#include "text/unicode.h"
#include "text/utf8.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool valid = !text::find_utf8_error(bytes).has_value();
    // Decoding and encoding again gives the same bytes exactly when they are valid.
    std::string again;
    for (std::size_t pos = 0; pos < bytes.size();)
        text::append_utf8(again, text::next_code_point(bytes, pos));
    FUZZ_CHECK((again == bytes) == valid);
    // A name as shown: valid UTF-8 with no control character left to start a line or an escape.
    const std::string shown = text::printable(bytes);
    FUZZ_CHECK(!text::find_utf8_error(shown).has_value());
    for (const char c : shown)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    try {
        if (const auto unicode = text::decode_marked_unicode(bytes))
            FUZZ_CHECK(!text::find_utf8_error(*unicode).has_value() &&
                       unicode->starts_with("\uFEFF"));
    } catch (const text::FileError&) {
    }
    if (!valid) {
        FUZZ_CHECK(text::describe_not_utf8(bytes).starts_with("not UTF-8 (byte 0x"));
        return 0;
    }
    FUZZ_CHECK(text::code_point_count(bytes) <= bytes.size());
    const std::string lf = text::normalize_line_ends(bytes);
    FUZZ_CHECK(lf.find('\r') == std::string::npos);
    FUZZ_CHECK(!text::find_utf8_error(lf).has_value());
    FUZZ_CHECK(text::normalize_line_ends(lf) == lf);
    return 0;
}
