#pragma once

#include "translation_client/answer_cache.h"
#include "translation_client/client.h"
#include "translation_client/failure.h"
#include "translation_client/http/http.h"
#include "translation_client/request_loop.h"
#include "translation_client/run_control.h"
#include "translation_client/schedules.h"
#include "translation_client/service_gate.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace translation_client {

// What every engine's client shares besides its service's requests.
struct CoreSettings
{
    HttpSettings http;
    std::vector<Millis> retry_delays = schedules::RETRY_DELAYS;
    std::shared_ptr<ServiceGate> gate;
    std::shared_ptr<RunControl> control = RunControl::process();
    bool prepare_files = true; // false: every batch call sends its own requests
    // A file's requests in flight at once while it is prepared; with more than 1, send_chunk
    // runs on several threads and may touch only the engine's fixed state, http(), gate() and
    // notice().
    std::size_t parallel = 1;
};

// The one implementation of the Client contract: the answer cache, packing a file's texts ahead
// of its batch calls, narrowing a failed chunk down to the text that explains it, a text over the
// limit in pieces, the probe, the answers handed on, notices, and the stop. An engine adds only
// how its chunks are packed, sent and read, its limits and its probe request.
//
// A chunk that gets no answer at all is weighed by a probe: when the probe gets nothing either,
// the network is gone (ServiceUnavailable, Unreachable::Network) and the caller's patience waits;
// when it passes, the chunk is narrowed at once, so that one text whose connection always drops
// costs that text, not the waits of a lost network. Requests that time out while the probe passes
// three times in a row mean a service that takes requests and never answers: out of reach
// (Unreachable::Busy). A misaligned or declined answer goes straight to halves, never asked again
// as it was, and never counts against the service.
class ServiceClient : public Client
{
public:
    explicit ServiceClient(CoreSettings settings);

    void begin_file(const std::vector<std::string>& file_texts, const Answers& made) final;
    std::vector<std::string> translate_batch(const std::vector<std::string>& texts) final;
    std::string translate(const std::string& text) final;
    // Stops at the first ServiceUnavailable, leaving the rest to the batch calls, which meet the
    // outage where the run waits it out. Throws only Stopped.
    void prepare(const std::vector<std::string>& texts) final;
    void probe() final;
    [[nodiscard]] std::size_t requests_for(const std::vector<std::string>& texts) const final;
    void set_answer_sink(AnswerSink sink) final { sink_ = std::move(sink); }
    [[nodiscard]] std::vector<std::string> take_notices() final;

protected:
    // The characters one request may carry as the engine counts them, before what the service
    // was seen to take.
    [[nodiscard]] virtual std::size_t engine_char_limit() const = 0;
    // Characters a chunk counts against the limit.
    [[nodiscard]] virtual std::size_t chars_of(const Texts& chunk) const = 0;
    // The requests distinct texts go out in, each within `char_limit` (one text over it alone).
    [[nodiscard]] virtual std::vector<Texts> pack(const Texts& texts,
                                                  std::size_t char_limit) const = 0;
    // The size of each piece of a text over `char_limit`.
    [[nodiscard]] virtual std::size_t piece_chars(std::size_t char_limit) const
    {
        return char_limit;
    }
    // How many requests the distinct texts that are not blank take; sends nothing. The default
    // packs them and counts a text over the limit by its pieces.
    [[nodiscard]] virtual std::size_t count_requests(const Texts& texts,
                                                     std::size_t char_limit) const;
    // One chunk, one result per text (none: refused through refuse()). Throws Failure (its kind
    // says how the core goes on), ServiceUnavailable or Stopped.
    virtual Results send_chunk(const Texts& chunk) = 0;
    // One small request that needs a real answer; throws when none comes.
    virtual void send_probe() = 0;
    // The whole file's texts in order, and the translations made elsewhere, before prepare()
    // sends anything; those are this client's answers from now on.
    virtual void file_begun(const Texts& file_texts, const Answers& made)
    {
        (void)file_texts;
        (void)made;
    }

    // The limit now: the engine's, or less when the service took less.
    [[nodiscard]] std::size_t char_limit() const;
    // This text fails with `why` from now on, without another request.
    void refuse(const std::string& text, const std::string& why,
                KeptReason reason = KeptReason::Refused);
    void notice(std::string line);
    // The translation this client holds for `text`, if any.
    [[nodiscard]] const std::string* known_answer(const std::string& text) const
    {
        const auto it = cache_.answered.find(text);
        return it == cache_.answered.end() ? nullptr : &it->second;
    }
    // One request under the gate, with the shared retries; see send_with_retries.
    void send_request(const std::string& host, const Texts& texts,
                      const std::function<HttpResponse()>& perform, const AnswerRules& rules,
                      const std::function<void(const std::string&)>& use);

    [[nodiscard]] ServiceGate& gate() const { return *settings_.gate; }
    [[nodiscard]] RunControl& control() const { return *settings_.control; }
    // The calling thread's session: the client's own, or a worker's while a file's requests
    // fly together.
    [[nodiscard]] HttpSession& http();
    [[nodiscard]] const HttpSettings& http_settings() const { return settings_.http; }

private:
    // send_chunk, with an answer far longer than its text taken as misaligned and an exception
    // from outside the error family as an answer of another shape.
    Results send_checked(const Texts& chunk);
    Results translate_chunk(const Texts& chunk);
    Results narrowing(const Texts& chunk, bool retried = false);
    Results after_failure(const Texts& chunk, const Failure& failure, bool retried);
    // The chunks sent by `settings_.parallel` workers; each answer kept as it comes, a failure
    // narrowed here, on the calling thread, while the others fly.
    void prepare_together(const std::vector<Texts>& chunks);
    struct Prepared;
    enum class PreparedEnd
    {
        Go,      // the next outcome
        End,     // no further chunk: the service is out of reach
        Stopped, // the run was stopped
    };
    // One worker's outcome kept on the calling thread: a failure narrowed, the answers kept.
    PreparedEnd keep_prepared(const Texts& chunk, Prepared& outcome);
    Results repacked(const Texts& chunk);
    Results packed(const Texts& part);
    bool probe_passes();

    CoreSettings settings_;
    HttpSession http_;
    AnswerCache cache_;
    AnswerSink sink_;
    bool file_begun_ = false;
    std::mutex notices_mutex_;
    std::vector<std::string> notices_;
};

} // namespace translation_client
