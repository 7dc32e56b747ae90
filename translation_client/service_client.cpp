#include "translation_client/service_client.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/answers.h"
#include "translation_client/failure.h"
#include "translation_client/http/requests.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

namespace translation_client {
namespace {

// A worker's own session while a file's requests fly together: one connection each.
thread_local HttpSession* worker_session = nullptr;

KeptReason kept_reason(FailureKind kind)
{
    switch (kind) {
    case FailureKind::Connection:
    case FailureKind::TimedOut:
        return KeptReason::NoAnswer;
    case FailureKind::Unexpected:
    case FailureKind::Misaligned:
        return KeptReason::Misaligned;
    case FailureKind::TooLarge:
        return KeptReason::TooLong;
    default:
        return KeptReason::Refused;
    }
}

} // namespace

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

HttpSession& ServiceClient::http()
{
    return worker_session != nullptr ? *worker_session : http_;
}

void ServiceClient::notice(std::string line)
{
    const std::lock_guard lock(notices_mutex_);
    notices_.push_back(std::move(line));
}

void ServiceClient::begin_file(const std::vector<std::string>& file_texts, const Answers& made)
{
    file_begun_ = true;
    for (const auto& [text, translation] : made) {
        if (!text::is_blank(text) && !text::is_blank(translation))
            cache_.answered.emplace(text, translation);
    }
    file_begun(file_texts, made);
}

void ServiceClient::prepare(const std::vector<std::string>& texts)
{
    if (!file_begun_)
        begin_file(texts, {});
    {
        // The number set; what flies at once now may be less, after 429s.
        const auto lock = settings_.gate->lock();
        settings_.gate->set_parallel(settings_.parallel);
    }
    if (!settings_.prepare_files)
        return;
    Texts rest;
    for (auto& t : distinct_texts(texts)) {
        if (!cache_.answered.contains(t) && !cache_.refused.contains(t))
            rest.push_back(std::move(t));
    }
    if (settings_.parallel > 1) {
        if (const std::vector<Texts> chunks = pack(rest, char_limit()); chunks.size() > 1) {
            prepare_together(chunks);
            return;
        }
    }
    // Packed afresh after each request: what the service taught (a smaller batch) counts for
    // the rest of the file.
    for (std::size_t done = 0; done < rest.size();) {
        const Texts chunk =
            pack(Texts(rest.begin() + static_cast<std::ptrdiff_t>(done), rest.end()), char_limit())
                .front();
        done += chunk.size();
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
    const std::lock_guard lock(notices_mutex_);
    return std::exchange(notices_, {});
}

void ServiceClient::refuse(const std::string& text, const std::string& why, KeptReason reason)
{
    cache_.refused.emplace(text, Refusal{why, reason});
}

void ServiceClient::send_request(const std::string& host, const Texts& texts,
                                 const std::function<HttpResponse()>& perform,
                                 const AnswerRules& rules,
                                 const std::function<void(const std::string&)>& use)
{
    try {
        send_with_retries(*settings_.gate, *settings_.control, settings_.retry_delays,
                          settings_.http.max_body_bytes, host, texts, perform, rules, use);
    } catch (const Failure& failure) {
        if (failure.kind != FailureKind::TimedOut)
            throw;
        const auto limit = settings_.http.idle_timeout.count() > 0 ? settings_.http.idle_timeout
                                                                   : settings_.http.total_timeout;
        throw Failure(
            "no answer from " + host + " within " +
                (limit < std::chrono::seconds(1)
                     ? std::to_string(limit.count()) + " ms"
                     : std::to_string(std::chrono::ceil<std::chrono::seconds>(limit).count()) +
                           " s"),
            FailureKind::TimedOut);
    }
}

Results ServiceClient::send_checked(const Texts& chunk)
{
    Results out;
    try {
        out = send_chunk(chunk);
    } catch (const Error&) {
        throw;
    } catch (const Stopped&) {
        throw;
    } catch (const std::exception&) {
        throw Failure("unexpected answer from the service", FailureKind::Unexpected);
    }
    for (std::size_t i = 0; i < out.size() && i < chunk.size(); ++i) {
        // Padding, or the text of other cues: never written.
        if (out[i] && answer_too_long(chunk[i], *out[i]))
            throw Failure("unexpected answer from the service: a translation far longer than "
                          "its text",
                          FailureKind::Misaligned);
    }
    return out;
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
        return send_checked(chunk);
    } catch (const Failure& failure) {
        return after_failure(chunk, failure, retried);
    }
}

Results ServiceClient::after_failure(const Texts& chunk, const Failure& failure, bool retried)
{
    // Busy until the retries ran out: the service's state, not these texts'.
    if (failure.kind == FailureKind::Busy)
        throw failure;
    if (failure.kind == FailureKind::Connection || failure.kind == FailureKind::TimedOut) {
        if (!probe_passes())
            throw ServiceUnavailable(failure.what(), Unreachable::Network);
        if (failure.kind == FailureKind::TimedOut) {
            const std::string why = std::string(failure.what()) +
                                    ", three requests in a row, while the server still answers";
            const auto lock = settings_.gate->lock();
            if (settings_.gate->on_no_answer(control().now(), why))
                throw ServiceUnavailable(why, Unreachable::Busy);
        }
        // Others get answers: one text alone is tried once more before it is refused, several
        // go in halves at once.
        if (chunk.size() == 1 && !retried)
            return narrowing(chunk, true);
    }
    // The service stated, or was seen to take, less than this chunk: packed again to it.
    if (failure.kind == FailureKind::TooLarge && chars_of(chunk) > char_limit())
        return repacked(chunk);
    if (chunk.size() == 1) {
        refuse(chunk.front(), failure.what(), kept_reason(failure.kind));
        return {std::nullopt};
    }
    // A failure one text may explain: each half alone, down to each text. Each half's answers
    // are kept as they come, so that an outage met by the other half never sends them again.
    return in_halves(chunk, [this](const Texts& half) {
        Results out = narrowing(half);
        keep_results(half, out, cache_, sink_,
                     [this](const Texts& part) { return narrowing(part); });
        return out;
    });
}

// One chunk sent by a worker: its answer or its error; `here` for a text over the limit, sent
// in pieces on the calling thread.
struct ServiceClient::Prepared
{
    std::size_t index = 0;
    Results results;
    std::exception_ptr error;
    bool here = false;
};

namespace {

// The chunks handed out to the workers, and their outcomes handed back in the order they came.
class PreparedQueue
{
public:
    explicit PreparedQueue(std::size_t chunks) : chunks_(chunks) {}

    // The next chunk's index for a worker; none once every chunk went or the run halted.
    std::optional<std::size_t> take()
    {
        const std::lock_guard lock(mutex_);
        if (halt_ || next_ == chunks_)
            return std::nullopt;
        return next_++;
    }

    template <typename Outcome> void deliver(Outcome outcome, std::deque<Outcome>& outcomes)
    {
        {
            const std::lock_guard lock(mutex_);
            outcomes.push_back(std::move(outcome));
        }
        arrived_.notify_all();
    }

    // The next outcome, waiting for it; none once every chunk handed out has been handled.
    template <typename Outcome> std::optional<Outcome> wait(std::deque<Outcome>& outcomes)
    {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] {
            return !outcomes.empty() || ((halt_ || next_ == chunks_) && handled_ == next_);
        });
        if (outcomes.empty())
            return std::nullopt;
        Outcome out = std::move(outcomes.front());
        outcomes.pop_front();
        ++handled_;
        return out;
    }

    void halt()
    {
        const std::lock_guard lock(mutex_);
        halt_ = true;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::size_t chunks_;
    std::size_t next_ = 0;    // under `mutex_`
    std::size_t handled_ = 0; // under `mutex_`
    bool halt_ = false;       // under `mutex_`
};

} // namespace

void ServiceClient::prepare_together(const std::vector<Texts>& chunks)
{
    PreparedQueue queue(chunks.size());
    std::deque<Prepared> outcomes; // guarded by the queue
    const std::size_t limit = char_limit();
    const auto work = [&] {
        HttpSession session(cancellable(settings_.http, settings_.control));
        worker_session = &session;
        while (const auto index = queue.take()) {
            Prepared outcome;
            outcome.index = *index;
            const Texts& chunk = chunks[outcome.index];
            outcome.here = chunk.size() == 1 && chars_of(chunk) > limit;
            if (!outcome.here) {
                try {
                    outcome.results = send_checked(chunk);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
            }
            queue.deliver(std::move(outcome), outcomes);
        }
        worker_session = nullptr;
    };
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < std::min(settings_.parallel, chunks.size()); ++i)
        workers.emplace_back(work);

    // Each answer kept as it comes, here: the cache and the sink are this thread's alone.
    bool stopped = false;
    while (auto outcome = queue.wait(outcomes)) {
        const PreparedEnd end = keep_prepared(chunks[outcome->index], *outcome);
        if (end != PreparedEnd::Go)
            queue.halt();
        stopped = stopped || end == PreparedEnd::Stopped;
    }
    workers.clear(); // joined: every request in flight has come back or been abandoned
    if (stopped)
        throw Stopped();
}

ServiceClient::PreparedEnd ServiceClient::keep_prepared(const Texts& chunk, Prepared& outcome)
{
    try {
        if (outcome.here) {
            outcome.results = packed(chunk);
        } else if (outcome.error) {
            try {
                std::rethrow_exception(outcome.error);
            } catch (const Failure& failure) {
                outcome.results = after_failure(chunk, failure, false);
            }
        }
        keep_results(chunk, outcome.results, cache_, sink_,
                     [this](const Texts& part) { return narrowing(part); });
    } catch (const Stopped&) {
        return PreparedEnd::Stopped;
    } catch (const ServiceUnavailable&) {
        // As one at a time: the batch calls meet the outage where the run waits it out, and no
        // further chunk goes out to meet it here.
        return PreparedEnd::End;
    } catch (const Error&) {
        // Left unprepared: the batch calls send these texts again and report there.
    }
    return PreparedEnd::Go;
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
