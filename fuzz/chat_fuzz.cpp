// What a language model's server and a user's glossary may hold: every chat reply, streamed or
// whole, is read or refused with Error; every answer is the batch's translations, each within its
// bound, or misaligned; every glossary is entries or one Error; a rate reset is a number of
// seconds within a day, or nothing. Never another exception, never a crash.
#include "fuzz/fuzz_check.h"
#include "text/utf8.h"
#include "translation_client/answers.h"
#include "translation_client/chat/chat_protocol.h"
#include "translation_client/glossary.h"
#include "translation_client/http/requests.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace translation_client;
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const ChatApi api : {ChatApi::OpenAI, ChatApi::Ollama}) {
        try {
            (void)parse_chat_reply(api, body);
        } catch (const Error&) {
        }
    }
    ChatBatch batch;
    batch.target_language = "Vietnamese";
    batch.cues = {{1, "Where is she?"}, {2, "In the garden."}, {3, ""}};
    try {
        const auto out = chat_translations(body, batch);
        FUZZ_CHECK(out.size() == batch.cues.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            FUZZ_CHECK(!answer_too_long(batch.cues[i].text, out[i]));
    } catch (const MisalignedAnswer&) {
    }
    try {
        for (const auto& [source, target] : parse_glossary(body)) {
            FUZZ_CHECK(!source.empty() && !target.empty());
            FUZZ_CHECK(source.find('\n') == std::string::npos);
            (void)glossary_term_in(body, source);
        }
    } catch (const Error&) {
    }
    const std::string_view head = std::string_view(body).substr(0, 40);
    if (const auto reset = parse_rate_reset(head))
        FUZZ_CHECK(reset->count() >= 0 && reset->count() <= 86400);
    return 0;
}
