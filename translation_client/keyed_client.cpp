#include "translation_client/keyed_client.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/answers.h"
#include "translation_client/failure.h"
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
    return nlohmann::json(t).dump().size() + 1;
}

template <typename Fn>
std::vector<std::optional<std::string>> in_halves(const std::vector<std::string>& texts, Fn&& fn)
{
    const auto middle = texts.begin() + static_cast<std::ptrdiff_t>(texts.size() / 2);
    auto out = fn(std::vector<std::string>(texts.begin(), middle));
    auto second = fn(std::vector<std::string>(middle, texts.end()));
    out.insert(out.end(), std::make_move_iterator(second.begin()),
               std::make_move_iterator(second.end()));
    return out;
}

std::string run_ending_message(const KeyedEngine& engine, Verdict verdict, long status)
{
    const std::string label(engine_label(engine.id()));
    const std::string where = " (HTTP " + std::to_string(status) + " from " + engine.host() + ")";
    const std::string key = engine.key_shown().empty() ? "no key" : "the key " + engine.key_shown();
    if (verdict == Verdict::QuotaUsedUp)
        return label + " says " + key + " has used up its character quota for this billing " +
               "period" + where + "; the quota renews with the period, or use another key";
    return label + " refused " + key + where + "; check it, or store another";
}

HttpSettings cancellable(HttpSettings http, const std::shared_ptr<RunControl>& control)
{
    if (!http.cancelled)
        http.cancelled = [control] { return control->stop_requested(); };
    return http;
}

} // namespace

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
    if (const std::size_t cap = options_.gate->learned_char_cap(); cap != 0)
        out.max_chars = std::min(out.max_chars, cap);
    return out;
}

std::vector<KeyedClient::Texts> KeyedClient::pack(const Texts& texts) const
{
    const KeyedLimits l = limits();
    std::vector<Texts> out;
    Texts current;
    std::size_t chars = 0;
    std::size_t bytes = 0;
    for (const auto& t : texts) {
        const std::size_t c = text::code_point_count(t);
        const std::size_t b = json_bytes(t);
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

std::size_t KeyedClient::requests_for(const std::vector<std::string>& texts) const
{
    std::size_t n = 0;
    const KeyedLimits l = limits();
    for (const Texts& chunk : pack(distinct_texts(texts))) {
        if (chunk.size() == 1 && chars_of(chunk) > l.max_chars) {
            const std::size_t chars = text::code_point_count(chunk.front());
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
    std::vector<std::string> out = texts;
    std::vector<std::size_t> todo;
    Texts missing;
    const std::string* refused = nullptr;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (text::is_blank(texts[i]))
            continue;
        if (const auto it = answered_.find(texts[i]); it != answered_.end()) {
            out[i] = it->second;
        } else if (const auto failed = refused_.find(texts[i]); failed != refused_.end()) {
            refused = &failed->second;
        } else {
            todo.push_back(i);
            missing.push_back(texts[i]);
        }
    }
    std::size_t next = 0;
    for (const Texts& chunk : pack(missing)) {
        Results translated = translate_chunk(chunk);
        for (std::size_t i = 0; i < chunk.size(); ++i, ++next) {
            if (translated[i])
                out[todo[next]] = std::move(*translated[i]);
            else
                refused = &refused_.at(chunk[i]);
        }
    }
    if (refused != nullptr)
        throw Error(*refused);
    return out;
}

std::string KeyedClient::translate(const std::string& text)
{
    if (text::is_blank(text))
        return text;
    if (const auto it = answered_.find(text); it != answered_.end())
        return it->second;
    if (const auto it = refused_.find(text); it != refused_.end())
        throw Error(it->second);
    Results translated = translate_chunk({text});
    if (!translated.front())
        throw Error(refused_.at(text));
    return std::move(*translated.front());
}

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
        const auto lock = options_.gate->lock();
        options_.gate->reopen();
    }
    // The language list costs no characters and needs the key.
    try {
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

KeyedClient::Results KeyedClient::translate_chunk(const Texts& chunk)
{
    const bool too_long = chunk.size() == 1 && chars_of(chunk) > limits().max_chars;
    Results out = too_long ? Results{translate_long(chunk.front())} : translate_narrowing(chunk);
    std::vector<std::pair<std::string, std::string>> answers;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (out[i] && text::is_blank(*out[i])) {
            refused_.emplace(chunk[i], "unexpected answer from the service: an empty translation");
            out[i].reset();
        }
        if (out[i] && answered_.emplace(chunk[i], *out[i]).second)
            answers.emplace_back(chunk[i], *out[i]);
    }
    if (sink_ && !answers.empty())
        sink_(answers);
    return out;
}

std::optional<std::string> KeyedClient::translate_long(const std::string& text)
{
    const std::size_t chars = text::code_point_count(text);
    if (chars > MAX_TEXT_CHARS) {
        refused_.emplace(text, "the text is too long to translate (" + std::to_string(chars) +
                                   " characters; at most " + std::to_string(MAX_TEXT_CHARS) + ")");
        return std::nullopt;
    }
    std::string out;
    for (const auto& piece : split_text(text, limits().max_chars)) {
        if (text::is_blank(piece))
            continue;
        std::optional<std::string> translated = translate_narrowing({piece}).front();
        if (!translated || text::is_blank(*translated)) {
            // A piece missing would pass part of the text off as all of it.
            const auto why = refused_.find(piece);
            refused_.emplace(text, why != refused_.end()
                                       ? why->second
                                       : "unexpected answer from the service: an empty "
                                         "translation");
            return std::nullopt;
        }
        if (!out.empty() && !text::is_blank(out.substr(out.size() - 1)))
            out += ' ';
        out += *translated;
    }
    return out;
}

KeyedClient::Results KeyedClient::translate_narrowing(const Texts& chunk)
{
    try {
        Results out;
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
                throw;
            } catch (const std::exception&) {
                throw ServiceUnavailable(failure.what(), Unreachable::Network);
            }
        }
        // The service stated a smaller limit than this request: packed again to it.
        if (failure.kind == FailureKind::TooLarge && chars_of(chunk) > limits().max_chars)
            return translate_repacked(chunk);
        if (chunk.size() == 1) {
            refused_.emplace(chunk.front(), failure.what());
            return {std::nullopt};
        }
    }
    // A failure one text may explain: each half alone, down to each text.
    return in_halves(chunk, [this](const Texts& half) { return translate_narrowing(half); });
}

KeyedClient::Results KeyedClient::translate_repacked(const Texts& chunk)
{
    Results out;
    for (const Texts& part : pack(chunk)) {
        const bool too_long = part.size() == 1 && chars_of(part) > limits().max_chars;
        Results translated =
            too_long ? Results{translate_long(part.front())} : translate_narrowing(part);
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
    const auto now = [&control] { return control.now(); };
    const auto lock = gate.lock();
    const std::string host = engine_->host();
    const auto give_up = [&](const std::string& description, FailureKind kind,
                             bool connection_level) {
        if (connection_level)
            throw Failure(description, FailureKind::Connection);
        std::vector<std::size_t> keys;
        for (const auto& t : texts)
            keys.push_back(std::hash<std::string>{}(t));
        if (!texts.empty() && gate.on_request_failed(now(), keys, description, false))
            throw ServiceUnavailable(description);
        throw Failure(description, kind);
    };
    bool unusable_before = false;
    std::string last_error;
    FailureKind last_kind = FailureKind::Network;
    bool last_was_connection = false;
    for (std::size_t attempt = 0;; ++attempt) {
        control.check();
        if (auto reason = gate.closed_reason(now()))
            throw ServiceUnavailable(*reason, gate.closed_cause());
        if (!control.sleep_for(gate.wait_before_request(now())))
            throw Stopped();

        HttpResponse response;
        try {
            response = http_.request(request);
            gate.after_request(now());
        } catch (const NetworkFailure& failure) {
            gate.after_request(now());
            control.check();
            gate.on_error(now());
            if (!failure.transient)
                give_up(failure.description, FailureKind::Network, true);
            last_error = failure.description;
            last_kind = FailureKind::Network;
            last_was_connection = true;
            if (attempt >= options_.retry_delays.size())
                break;
            gate.on_throttled(now(), false, std::nullopt, options_.retry_delays[attempt]);
            continue;
        }
        if (response.too_large) {
            gate.on_error(now());
            give_up("unexpected answer from the service: larger than " +
                        std::to_string(options_.http.max_body_bytes) + " bytes from " + host,
                    FailureKind::Unexpected, false);
        }
        if (const Verdict v = engine_->verdict(response); v != Verdict::Texts) {
            gate.on_error(now());
            throw ServiceUnavailable(run_ending_message(*engine_, v, response.status),
                                     Unreachable::Refused);
        }
        if (response.status == 200) {
            try {
                use(response.body);
            } catch (const MisalignedAnswer& misaligned) {
                gate.on_success();
                throw Failure(misaligned.what(), FailureKind::Unexpected);
            } catch (const Error& unusable) {
                gate.on_error(now());
                if (!unusable_before) {
                    unusable_before = true;
                    continue;
                }
                give_up(unusable.what(), FailureKind::Unexpected, false);
            }
            gate.on_success();
            return;
        }
        gate.on_error(now());
        const long status = response.status;
        const std::string description = "HTTP " + std::to_string(status) + " from " + host;
        if (const auto stated = engine_->stated_char_limit(response)) {
            if (gate.on_limit_stated(*stated))
                notices_.push_back("      The server takes at most " + std::to_string(*stated) +
                                   " characters a request; requests now keep to it.");
            throw Failure(description, FailureKind::TooLarge);
        }
        if (status == 413)
            throw Failure(description, FailureKind::TooLarge);
        const bool busy = status == 429 || status == 503 || response.retry_after.has_value();
        const bool server_error = status == 500 || status == 502 || status == 504;
        if (!busy && !server_error)
            give_up(description, FailureKind::Refused, false);
        last_error = description;
        last_kind = busy ? FailureKind::Network : FailureKind::ServerError;
        last_was_connection = false;
        if (attempt >= options_.retry_delays.size() || (!busy && texts.size() > 1))
            break;
        if (busy) {
            std::optional<Millis> retry_after;
            if (response.retry_after)
                retry_after = std::chrono::duration_cast<Millis>(*response.retry_after);
            gate.on_throttled(now(), status == 429, retry_after, options_.retry_delays[attempt]);
        }
    }
    give_up(last_error, last_kind, last_was_connection);
}

} // namespace translation_client
