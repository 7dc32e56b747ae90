// The service answer parsers: any body is either read or refused with Error, never more.
#include "fuzz/fuzz_check.h"
#include "translation_client/answers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Gives the same bytes to each parser in turn, each under its own try, so a refusal by one does
// not keep the next from running. The block page test stands outside any try and so must not throw
// at all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)translation_client::is_block_page(body);
    try {
        (void)translation_client::parse_single_answer(body);
    } catch (const translation_client::Error&) {
    }
    // Six calls in all, and an answer that is accepted must hold exactly as many texts as were
    // asked for.
    for (const std::size_t count : {1U, 2U, 3U}) {
        for (const bool source_auto : {true, false}) {
            try {
                const auto out = translation_client::parse_multi_answer(body, count, source_auto);
                FUZZ_CHECK(out.size() == count);
            } catch (const translation_client::Error&) {
            }
        }
    }
    // The middle line holds two sentences, so a sentence end is not always a line end.
    const std::vector<std::string> lines{"Monitoring", "Cloud AI. Fast.", "Done"};
    try {
        const auto out = translation_client::parse_joined_lines_answer(body, lines);
        FUZZ_CHECK(out.size() == lines.size());
        for (const auto& line : out)
            FUZZ_CHECK(line.find('\n') == std::string::npos);
    } catch (const translation_client::Error&) {
    }
    return 0;
}
