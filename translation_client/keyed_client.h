#pragma once

#include "translation_client/answer_cache.h"
#include "translation_client/client.h"
#include "translation_client/http.h"
#include "translation_client/keyed_engine.h"
#include "translation_client/run_control.h"
#include "translation_client/schedules.h"
#include "translation_client/service_gate.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace translation_client {

struct KeyedOptions
{
    HttpSettings http;
    std::vector<Millis> retry_delays = schedules::RETRY_DELAYS;
    std::shared_ptr<ServiceGate> gate; // none: the engine's gate of the process
    std::shared_ptr<RunControl> control = RunControl::process();
};

// The gate every client of one keyed engine shares in this process: one request at a time,
// 429s and Retry-After honoured, the breaker; no pause between requests, which only the free
// service asks for.
[[nodiscard]] std::shared_ptr<ServiceGate> keyed_gate(EngineId id);

// A client for a keyed service (Google Cloud, DeepL, LibreTranslate). Texts go out packed to the
// engine's limits; a request that fails in a way one text may explain (a server error, an
// unusable answer, a size refused) goes again in halves down to each text alone, and a text the
// service refuses keeps failing with Error without another request. A refused key or a used-up
// quota throws ServiceUnavailable (Unreachable::Refused): no text can get through, and waiting
// does not help.
class KeyedClient final : public Client
{
public:
    KeyedClient(std::shared_ptr<const KeyedEngine> engine, std::string target,
                KeyedOptions options);

    std::vector<std::string> translate_batch(const std::vector<std::string>& texts) override;
    std::string translate(const std::string& text) override;
    void prepare(const std::vector<std::string>& texts) override;
    void probe() override;
    [[nodiscard]] std::size_t requests_for(const std::vector<std::string>& texts) const override;
    void set_answer_sink(AnswerSink sink) override { sink_ = std::move(sink); }
    [[nodiscard]] std::vector<std::string> take_notices() override;

private:
    [[nodiscard]] KeyedLimits limits() const;
    [[nodiscard]] std::vector<Texts> pack(const Texts& texts) const;
    Results translate_chunk(const Texts& chunk);
    // One chunk `pack` made: one request, or a text over the limit in pieces.
    Results translate_packed(const Texts& chunk);
    Results translate_narrowing(const Texts& chunk);
    Results translate_repacked(const Texts& chunk);
    std::optional<std::string> translate_long(const std::string& text);
    // Sends one request for `texts` with retries; hands a 200 answer to `use`.
    void send(const HttpRequest& request, const Texts& texts,
              const std::function<void(const std::string&)>& use);

    std::shared_ptr<const KeyedEngine> engine_;
    std::string target_;
    KeyedOptions options_;
    HttpSession http_;
    AnswerCache cache_;
    AnswerSink sink_;
    std::vector<std::string> notices_;
};

} // namespace translation_client
