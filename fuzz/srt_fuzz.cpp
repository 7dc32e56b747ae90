// Block splitting and translate_srt_content over an in-process client that echoes, and fails on
// some texts: an answer that adds lines and empty lines gives an output of exactly the lines and
// blocks that a plain echo gives.
#include "batch/file_translation.h"
#include "fuzz/fuzz_check.h"
#include "subtitles/subrip.h"
#include "text/unicode.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class EchoClient final : public translation_client::LocalClient
{
public:
    explicit EchoClient(bool add_lines) : add_lines_(add_lines) {}

    std::vector<std::string> translate_batch(const std::vector<std::string>& texts) override
    {
        std::vector<std::string> out;
        for (const auto& t : texts)
            out.push_back(translate(t));
        return out;
    }
    std::string translate(const std::string& text) override
    {
        if (text.find("#!#") != std::string::npos)
            throw translation_client::ServiceUnavailable("gone");
        if (text.find('!') != std::string::npos)
            throw translation_client::Error("refused");
        // An answer with more lines than the text sent, and an empty line among them.
        return add_lines_ && text.size() % 2 == 1 ? text + "\n\n" + text : text;
    }

private:
    bool add_lines_;
};

std::string translate(std::string_view content, const normalize::RunOptions& options,
                      bool add_lines)
{
    const batch::TranslationServices services{[add_lines](const std::string&, const std::string&) {
        return std::make_unique<EchoClient>(add_lines);
    }};
    return batch::translate_srt_content(
        content, "vi", options, [](const std::string&) {}, services);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const normalize::RunOptions options = options_from_byte(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text::find_utf8_error(bytes) || bytes.find('\r') != std::string_view::npos)
        return 0; // the reader hands over valid text with LF line ends only
    const std::string_view content = text::trim_whitespace(bytes);
    std::string echoed;
    std::string padded;
    try {
        echoed = translate(content, options, false);
        padded = translate(content, options, true);
    } catch (const translation_client::ServiceUnavailable&) {
        return 0;
    }
    FUZZ_CHECK(!padded.empty() && padded.back() == '\n');
    FUZZ_CHECK(!text::find_utf8_error(padded).has_value());
    FUZZ_CHECK(std::count(padded.begin(), padded.end(), '\n') ==
               std::count(echoed.begin(), echoed.end(), '\n'));
    FUZZ_CHECK(subtitles::split_blocks(padded).size() == subtitles::split_blocks(echoed).size());
    FUZZ_CHECK(subtitles::split_blocks(echoed).size() >= subtitles::split_blocks(content).size());
    return 0;
}
