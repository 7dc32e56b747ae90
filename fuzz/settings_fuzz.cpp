// The settings reader: any file text gives choices that survive being written and read again.
#include "files/file_io.h"
#include "fuzz/fuzz_check.h"
#include "settings/settings.h"
#include "text/unicode.h"
#include "text/utf8.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (text::find_utf8_error(bytes))
        return 0; // the file reader refuses it before the settings see it
    const settings::Choices choices =
        settings::read_choices(settings::parse_config(text::normalize_line_ends(bytes)));
    const std::string written = settings::format_config(choices);
    FUZZ_CHECK(settings::read_choices(settings::parse_config(written)) == choices);
    return 0;
}
