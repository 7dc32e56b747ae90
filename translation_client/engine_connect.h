#pragma once

#include "translation_client/client.h"
#include "translation_client/engines.h"
#include "translation_client/run_control.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Connects to an engine (not google-web); a language model through connect_chat_engine: reads its
// language list with the key (a free request), and LibreTranslate's character limit or DeepL's
// usage. The hosts are the services' own, or VELMORO_GOOGLE_CLOUD_URL / VELMORO_DEEPL_URL when set;
// LibreTranslate's is the choice's url. Throws EngineRefused for a refused key, Error when the
// engine cannot be reached, Stopped when `control` is stopped (a request under way is abandoned).
[[nodiscard]] EngineConnection
connect_engine(const EngineChoice& choice,
               const std::shared_ptr<RunControl>& control = RunControl::process());

// The engine as its documented limits would pack a run's requests, for an estimate without a
// key: nothing is sent, every target is taken, and no quota is known.
[[nodiscard]] EngineConnection offline_engine(const EngineChoice& choice);

} // namespace translation_client
