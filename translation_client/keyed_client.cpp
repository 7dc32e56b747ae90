/*
 * Translates texts through a keyed service and turns a failed request into smaller ones, a refused
 * text or an end to the work. Batches are packed to the limits in force, and each chunk passes
 * through translate_chunk, which hands the results to the cache and the sink. Below it,
 * translate_packed chooses between a whole request and a text cut in pieces, and
 * translate_narrowing sends and recovers from failures. Every request, the probe's included,
 * leaves through send. Character limits learned from answers live in the gate, so they shape later
 * packing.
 */
#include "translation_client/keyed_client.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/answer_cache.h"
#include "translation_client/answers.h"
#include "translation_client/failure.h"
#include "translation_client/request_loop.h"
#include "translation_client/requests.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

namespace translation_client {
namespace {

// The characters a service counts, and bills: code points.
std::size_t chars_of(const std::vector<std::string>& texts)
{
    std::size_t n = 0;
    for (const auto& t : texts)
        n += text::code_point_count(t);
    return n;
}

// The JSON a text adds to a body: quotes, escapes and a comma.
std::size_t json_bytes(const std::string& t)
{
    // The text is serialized for real because escapes change its size: a"b is three bytes but
    // dumps as six, so it counts seven here. With its default settings dump throws on invalid
    // UTF-8.
    return nlohmann::json(t).dump().size() + 1;
}

} // namespace

std::string refusal_message(const KeyedEngine& engine, Verdict verdict, long status)
{
    const std::string label(engine_label(engine.id()));
    const std::string where = " (HTTP " + std::to_string(status) + " from " + engine.host() + ")";
    // An engine with no key to show still gives a readable sentence, "refused no key".
    const std::string key = engine.key_shown().empty() ? "no key" : "the key " + engine.key_shown();
    if (verdict == Verdict::QuotaUsedUp)
        return label + " says " + key + " has used up its character quota for this billing " +
               "period" + where + "; the quota renews with the period, or use another key";
    return label + " refused " + key + where + "; check it, or store another";
}

// Clients that bring no gate of their own get one gate per engine id, so what one of them learns
// or trips holds for the others. The static map keeps each gate alive after its last client is
// gone, and the mutex covers both the lookup and the creation.
std::shared_ptr<ServiceGate> keyed_gate(EngineId id)
{
    static std::mutex mutex;
    static std::map<EngineId, std::shared_ptr<ServiceGate>> gates;
    const std::lock_guard lock(mutex);
    auto& gate = gates[id];
    if (!gate) {
        GatePolicy policy;
        policy.request_gap = Millis(0);
        gate = std::make_shared<ServiceGate>(policy);
    }
    return gate;
}

// Members are initialized in declaration order, so options_ must stay declared before http_, which
// reads the settings and the control out of it.
KeyedClient::KeyedClient(std::shared_ptr<const KeyedEngine> engine, std::string target,
                         KeyedOptions options)
    : engine_(std::move(engine)), target_(std::move(target)), options_(std::move(options)),
      http_(cancellable(options_.http, options_.control))
{
    if (!options_.gate)
        options_.gate = keyed_gate(engine_->id());
}

KeyedLimits KeyedClient::limits() const
{
    KeyedLimits out = engine_->limits();
    // A learned cap of 0 means none. A cap can only tighten the limit: with an engine limit of
    // 5000, a cap of 2000 gives 2000 and a cap of 9000 still gives 5000.
    if (const std::size_t cap = options_.gate->learned_char_cap(); cap != 0)
        out.max_chars = std::min(out.max_chars, cap);
    return out;
}

// Fills chunks greedily and keeps the order of the texts. With max_chars 100, texts of 60, 30 and
// 20 characters become 60 and 30, then 20. Limits are read once, so one call packs to one set of
// them.
std::vector<Texts> KeyedClient::pack(const Texts& texts) const
{
    const KeyedLimits l = limits();
    std::vector<Texts> out;
    Texts current;
    std::size_t chars = 0;
    std::size_t bytes = 0;
    for (const auto& t : texts) {
        const std::size_t c = text::code_point_count(t);
        const std::size_t b = json_bytes(t);
        // An empty chunk takes its text whatever the size, so a text over the character limit ends
        // up alone: it starts a new chunk, and the next text then cannot fit. translate_packed
        // relies on this to recognise it by a chunk size of 1.
        if (!current.empty() && (current.size() >= l.max_texts || chars + c > l.max_chars ||
                                 bytes + b > l.max_body_bytes)) {
            out.push_back(std::move(current));
            current.clear();
            chars = bytes = 0;
        }
        current.push_back(t);
        chars += c;
        bytes += b;
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

// Follows the same packing as a batch but sends nothing. It does not look in the cache, so texts
// already answered are counted too.
std::size_t KeyedClient::requests_for(const std::vector<std::string>& texts) const
{
    std::size_t n = 0;
    const KeyedLimits l = limits();
    for (const Texts& chunk : pack(distinct_texts(texts))) {
        if (chunk.size() == 1 && chars_of(chunk) > l.max_chars) {
            const std::size_t chars = text::code_point_count(chunk.front());
            // A text longer than MAX_TEXT_CHARS adds no request to the count.
            if (chars <= MAX_TEXT_CHARS)
                n += split_text(chunk.front(), l.max_chars).size();
        } else {
            ++n;
        }
    }
    return n;
}

std::vector<std::string> KeyedClient::translate_batch(const std::vector<std::string>& texts)
{
    return translate_through_cache(
        texts, cache_, [this](const Texts& t) { return pack(t); },
        [this](const Texts& chunk) { return translate_chunk(chunk); });
}

std::string KeyedClient::translate(const std::string& text)
{
    return translate_one_through_cache(
        text, cache_, [this](const Texts& chunk) { return translate_chunk(chunk); });
}

// The translations are dropped here because translate_chunk has already passed them on to the
// cache. A stop or an outage ends the loop, as the remaining chunks would meet it too.
void KeyedClient::prepare(const std::vector<std::string>& texts)
{
    for (const Texts& chunk : pack(distinct_texts(texts))) {
        try {
            (void)translate_chunk(chunk);
        } catch (const Stopped&) {
            throw;
        } catch (const ServiceUnavailable&) {
            throw;
        } catch (const Error&) {
            // Left unprepared: the batch calls send these texts again and report there.
        }
    }
}

void KeyedClient::probe()
{
    {
        // The lock must be released before send, whose request loop takes the gate's lock itself
        // for the whole request.
        const auto lock = options_.gate->lock();
        options_.gate->reopen();
    }
    // The language list costs no characters and needs the key.
    try {
        // Parsing serves only to check that the answer is a language list. With no texts passed, a
        // failure here is not counted against any text at the gate.
        send(engine_->languages_request(), {},
             [this](const std::string& body) { (void)engine_->parse_languages(body); });
    } catch (const Failure& failure) {
        throw Error(failure.what());
    }
}

std::vector<std::string> KeyedClient::take_notices()
{
    return std::exchange(notices_, {});
}

Results KeyedClient::translate_chunk(const Texts& chunk)
{
    Results out = translate_packed(chunk);
    keep_results(chunk, out, cache_, sink_);
    return out;
}

Results KeyedClient::translate_packed(const Texts& chunk)
{
    // The limit is read now, not when the chunk was packed, since an earlier request may have
    // lowered it.
    const bool too_long = chunk.size() == 1 && chars_of(chunk) > limits().max_chars;
    return too_long ? Results{translate_long(chunk.front())} : translate_narrowing(chunk);
}

std::optional<std::string> KeyedClient::translate_long(const std::string& text)
{
    // Pieces go straight to translate_narrowing. If the service then states a still smaller limit,
    // translate_repacked brings the piece back here to be cut again.
    return translate_in_pieces(text, limits().max_chars, cache_,
                               [this](const Texts& piece) { return translate_narrowing(piece); });
}

// Returns one result per text, in order, with nullopt for a refused one. If one of eight texts
// always fails, the requests carry 8, then 4 and 4, 2 and 2, 1 and 1: seven before retries, and
// seven texts are still translated.
Results KeyedClient::translate_narrowing(const Texts& chunk)
{
    try {
        Results out;
        // The whole body is parsed before anything is appended, so an answer that fails to parse
        // leaves out empty for the repeated request.
        send(engine_->translate_request(chunk, target_), chunk, [&](const std::string& body) {
            for (auto& t : engine_->parse_translations(body, chunk.size()))
                out.emplace_back(std::move(t));
        });
        return out;
    } catch (const Failure& failure) {
        // Busy until the retries ran out: the service's state, not these texts'.
        if (failure.kind == FailureKind::Network)
            throw;
        if (failure.kind == FailureKind::Connection) {
            // Nothing came back: the network is gone when the probe gets nothing either.
            try {
                probe();
            } catch (const Stopped&) {
                // Stopped is also a std::exception, so it must be caught first or a stop would be
                // reported as a lost network.
                throw;
            } catch (const std::exception&) {
                throw ServiceUnavailable(failure.what(), Unreachable::Network);
            }
        }
        // The service stated a smaller limit than this request: packed again to it.
        if (failure.kind == FailureKind::TooLarge && chars_of(chunk) > limits().max_chars)
            return translate_repacked(chunk);
        // Nothing is left to halve: the text is remembered as refused with the reason, and its
        // neighbours go on.
        if (chunk.size() == 1) {
            cache_.refused.emplace(chunk.front(), failure.what());
            return {std::nullopt};
        }
    }
    // A failure one text may explain: each half alone, down to each text.
    return in_halves(chunk, [this](const Texts& half) { return translate_narrowing(half); });
}

Results KeyedClient::translate_repacked(const Texts& chunk)
{
    Results out;
    // Parts are joined in packing order, so results still line up with the chunk. A single text
    // over the new limit goes on through translate_packed to be cut.
    for (const Texts& part : pack(chunk)) {
        Results translated = translate_packed(part);
        out.insert(out.end(), std::make_move_iterator(translated.begin()),
                   std::make_move_iterator(translated.end()));
    }
    return out;
}

void KeyedClient::send(const HttpRequest& request, const Texts& texts,
                       const std::function<void(const std::string&)>& use)
{
    ServiceGate& gate = *options_.gate;
    RunControl& control = *options_.control;
    AnswerRules rules;
    rules.inspect = [&](const HttpResponse& response) {
        // Runs before the status is weighed, so a bad key or a spent quota ends the request
        // without retries or halving.
        if (const Verdict v = engine_->verdict(response); v != Verdict::AboutTexts) {
            gate.on_error(control.now());
            throw ServiceUnavailable(refusal_message(*engine_, v, response.status),
                                     Unreachable::Refused);
        }
    };
    rules.too_large = [&](const HttpResponse& response) {
        // Any stated limit marks the request as too large, whether or not it earns a notice. A
        // bare 413 teaches no limit, so translate_narrowing halves the chunk instead of repacking
        // it.
        if (const auto stated = engine_->stated_char_limit(response)) {
            if (gate.on_limit_stated(*stated))
                notices_.push_back("      The server takes at most " + std::to_string(*stated) +
                                   " characters a request; requests now keep to it.");
            return true;
        }
        return response.status == 413;
    };
    send_with_retries(
        gate, control, options_.retry_delays, options_.http.max_body_bytes, engine_->host(), texts,
        [&] { return http_.request(request); }, rules, use);
}

} // namespace translation_client
