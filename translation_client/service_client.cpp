#include "translation_client/service_client.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/failure.h"
#include "translation_client/requests.h"

#include <algorithm>

namespace translation_client {

ServiceClient::ServiceClient(CoreSettings settings)
    : settings_(std::move(settings)), http_(cancellable(settings_.http, settings_.control))
{
    if (!settings_.gate)
        settings_.gate = ServiceGate::process();
}

std::size_t ServiceClient::char_limit() const
{
    std::size_t limit = engine_char_limit();
    if (const std::size_t cap = settings_.gate->learned_char_cap(); cap != 0)
        limit = std::min(limit, cap);
    return limit;
}

std::vector<std::string> ServiceClient::translate_batch(const std::vector<std::string>& texts)
{
    return translate_through_cache(
        texts, cache_, [this](const Texts& t) { return pack(t, char_limit()); },
        [this](const Texts& chunk) { return translate_chunk(chunk); });
}

std::string ServiceClient::translate(const std::string& text)
{
    return translate_one_through_cache(
        text, cache_, [this](const Texts& chunk) { return translate_chunk(chunk); });
}

void ServiceClient::prepare(const std::vector<std::string>& texts)
{
    begin_file(texts);
    if (!settings_.prepare_files)
        return;
    for (const Texts& chunk : pack(distinct_texts(texts), char_limit())) {
        try {
            (void)translate_chunk(chunk);
        } catch (const ServiceUnavailable&) {
            // The batch calls meet the outage where the run can wait it out; every further
            // chunk here would only meet it again, or wait out a timeout for nothing.
            return;
        } catch (const Error&) {
            // Left unprepared: the batch calls send these texts again and report there.
        }
    }
}

void ServiceClient::probe()
{
    {
        const auto lock = settings_.gate->lock();
        settings_.gate->reopen();
    }
    send_probe();
}

bool ServiceClient::probe_passes()
{
    try {
        probe();
        return true;
    } catch (const Stopped&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

std::size_t ServiceClient::requests_for(const std::vector<std::string>& texts) const
{
    return count_requests(distinct_texts(texts), char_limit());
}

std::size_t ServiceClient::count_requests(const Texts& texts, std::size_t limit) const
{
    std::size_t n = 0;
    for (const Texts& chunk : pack(texts, limit)) {
        if (chunk.size() == 1 && chars_of(chunk) > limit) {
            if (text::code_point_count(chunk.front()) <= MAX_TEXT_CHARS)
                n += split_text(chunk.front(), piece_chars(limit)).size();
        } else {
            ++n;
        }
    }
    return n;
}

std::vector<std::string> ServiceClient::take_notices()
{
    return std::exchange(notices_, {});
}

void ServiceClient::refuse(const std::string& text, const std::string& why)
{
    cache_.refused.emplace(text, why);
}

void ServiceClient::send_request(const std::string& host, const Texts& texts,
                                 const std::function<HttpResponse()>& perform,
                                 const AnswerRules& rules,
                                 const std::function<void(const std::string&)>& use)
{
    send_with_retries(*settings_.gate, *settings_.control, settings_.retry_delays,
                      settings_.http.max_body_bytes, host, texts, perform, rules, use);
}

Results ServiceClient::translate_chunk(const Texts& chunk)
{
    const auto narrow = [this](const Texts& part) { return narrowing(part); };
    Results out = packed(chunk);
    keep_results(chunk, out, cache_, sink_, narrow);
    return out;
}

Results ServiceClient::packed(const Texts& part)
{
    const std::size_t limit = char_limit();
    if (part.size() == 1 && chars_of(part) > limit)
        return {translate_in_pieces(part.front(), piece_chars(limit), cache_,
                                    [this](const Texts& piece) { return narrowing(piece); })};
    return narrowing(part);
}

Results ServiceClient::narrowing(const Texts& chunk, bool retried)
{
    try {
        return send_chunk(chunk);
    } catch (const Failure& failure) {
        // Busy until the retries ran out: the service's state, not these texts'.
        if (failure.kind == FailureKind::Network)
            throw;
        if (failure.kind == FailureKind::Connection) {
            if (!probe_passes())
                throw ServiceUnavailable(failure.what(), Unreachable::Network);
            // Others get answers: one text alone is tried once more before it is refused,
            // several go in halves at once.
            if (chunk.size() == 1 && !retried)
                return narrowing(chunk, true);
        }
        // The service stated, or was seen to take, less than this chunk: packed again to it.
        if (failure.kind == FailureKind::TooLarge && chars_of(chunk) > char_limit())
            return repacked(chunk);
        if (chunk.size() == 1) {
            refuse(chunk.front(), failure.what());
            return {std::nullopt};
        }
    }
    // A failure one text may explain: each half alone, down to each text.
    return in_halves(chunk, [this](const Texts& half) { return narrowing(half); });
}

Results ServiceClient::repacked(const Texts& chunk)
{
    Results out;
    for (const Texts& part : pack(chunk, char_limit())) {
        Results translated = packed(part);
        out.insert(out.end(), std::make_move_iterator(translated.begin()),
                   std::make_move_iterator(translated.end()));
    }
    return out;
}

} // namespace translation_client
