// ASS and WebVTT read and written again: every cue as it stands gives the file back byte for
// byte, no sent text holds a line break, and a translation (markers lost in some answers) keeps
// every line of an ASS file a line of its own.
#include "batch/file_translation.h"
#include "fuzz/fuzz_check.h"
#include "subtitles/document.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class MarkingClient final : public translation_client::LocalClient
{
public:
    std::vector<std::string> translate_batch(const std::vector<std::string>& texts) override
    {
        std::vector<std::string> out;
        for (const auto& t : texts)
            out.push_back(translate(t));
        return out;
    }
    std::string translate(const std::string& text) override
    {
        // Every other answer loses its markers' braces, as a service may.
        if (text.size() % 2 == 1) {
            std::string lost = text;
            std::replace(lost.begin(), lost.end(), '{', '(');
            return "T " + lost;
        }
        return "T " + text;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto format = (data[0] & 16U) != 0 ? subtitles::Format::WebVtt : subtitles::Format::Ass;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text::find_utf8_error(bytes))
        return 0; // the reader hands over valid text
    const subtitles::Document document = subtitles::read(format, bytes);
    std::vector<std::string> as_is;
    for (const auto& cue : document.cues) {
        FUZZ_CHECK(cue.send.find_first_of("\r\n") == std::string::npos);
        as_is.push_back(cue.as_is);
    }
    FUZZ_CHECK(subtitles::write(document, as_is) == bytes);

    const batch::TranslationServices services{
        [](const std::string&, const std::string&) { return std::make_unique<MarkingClient>(); }};
    const std::string translated =
        batch::translate_document(
            document, "vi", options_from_byte(data[0]), [](const std::string&) {}, services)
            .text;
    FUZZ_CHECK(!text::find_utf8_error(translated).has_value());
    // An ASS event stays on its line, however the answer looks.
    if (format == subtitles::Format::Ass) {
        for (const char end : {'\n', '\r'})
            FUZZ_CHECK(std::count(translated.begin(), translated.end(), end) ==
                       std::count(bytes.begin(), bytes.end(), end));
    }
    return 0;
}
