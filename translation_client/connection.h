#pragma once

#include "translation_client/client.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace translation_client {

// The engine refused the run before it began: a refused key, a server that is not a
// LibreTranslate server. what() names the engine, never the key.
class EngineRefused : public Error
{
public:
    using Error::Error;
};

// A keyed engine, checked and ready: its languages read with the key.
struct EngineConnection
{
    ClientFactory factory; // clients for (source, catalogue code)
    // The engine's code for a catalogue code; nullopt when it does not translate into it.
    std::function<std::optional<std::string>(const std::string&)> code_for;
    // The log's header line: "Engine: DeepL (key …x7fQ)".
    std::string header_line;
    // DeepL: the key's characters used and allowed this period.
    std::optional<std::uint64_t> quota_used;
    std::optional<std::uint64_t> quota_limit;
    // A language model's tokens read and written so far, as a line for the run's summary
    // ("The model read 1200 tokens and wrote 800 in 3 requests."); empty when nothing was asked.
    std::function<std::string()> usage_line{};
};

// Throws EngineRefused, before anything is sent, when a key holds a control character (it
// could end a header and start another) or would go over plain http to another machine; names
// the host and at most the key's last four characters.
void refuse_unencrypted_key(const std::string& label, const std::string& key,
                            const std::string& url);

} // namespace translation_client
