/*
 * Translates texts through Google's web endpoints in as few requests as the limits let through.
 * translate_batch answers blank and prepared texts itself and packs the rest into chunks;
 * translate_chunk tries the gtx forms first and dict-chrome-ex once gtx shows its block page.
 * Below them each request passes through send, which holds the shared gate's lock, waits, retries
 * and sorts what went wrong into a FailureKind. The callers act on that kind: they split the
 * chunk, change the form or pass the failure up. prepare fills prepared_ ahead of time, so it
 * helps just the calls made after it.
 */
#include "translation_client/google_client.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/answers.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace translation_client {
namespace {

// The kind decides what the catcher does next: Blocked moves on to the other client, TooLarge
// halves the chunk, Refused sets the multi-text form aside, Unexpected leads to another form or to
// halves, and Network goes up to the caller.
enum class FailureKind
{
    Network,    // transient failures until the retries ran out
    Blocked,    // the block page
    TooLarge,   // 400, 413, 414: split and try smaller
    Refused,    // another HTTP status
    Unexpected, // an answer of the wrong shape, or one that does not line up with the texts
};

// A failure of one request that other texts may get past. ServiceUnavailable is thrown as
// itself, never as a Failure.
struct Failure : Error
{
    Failure(const std::string& what, FailureKind k) : Error(what), kind(k) {}
    FailureKind kind;
};

// Runs `fn` on the first half, then on the second, and joins the answers in the order of the
// texts: five texts go as two and three. Needs at least two texts, since one would give an empty
// half and the same text again, and a recursive `fn` would not end. If either half throws, the
// answers of both are lost.
template <typename Fn>
std::vector<std::string> in_halves(const std::vector<std::string>& texts, Fn&& fn)
{
    const auto middle = texts.begin() + static_cast<std::ptrdiff_t>(texts.size() / 2);
    std::vector<std::string> out = fn(std::vector<std::string>(texts.begin(), middle));
    std::vector<std::string> second = fn(std::vector<std::string>(middle, texts.end()));
    out.insert(out.end(), std::make_move_iterator(second.begin()),
               std::make_move_iterator(second.end()));
    return out;
}

} // namespace

ClientOptions options_from_environment()
{
    ClientOptions options;
    // A variable that is set but empty counts as not set.
    if (const char* base = std::getenv("VELMORO_TRANSLATE_URL"); base != nullptr && *base != '\0') {
        std::string url = base;
        while (!url.empty() && url.back() == '/')
            url.pop_back();
        options.base_url = url;
        options.fallback_base_url = url;
    }
    return options;
}

bool client_available()
{
    return https_available();
}

LanguageList supported_languages()
{
    if (!client_available())
        throw Error("the translation client is not available");
    return google_languages();
}

ClientFactory default_client_factory()
{
    return [](const std::string& source, const std::string& target) -> std::unique_ptr<Client> {
        if (!client_available())
            throw Error("the translation client is not available");
        // Callers of the factory see one error type: a NetworkFailure from the constructor is
        // rethrown as Error with its description.
        try {
            return std::make_unique<GoogleClient>(source, target, options_from_environment());
        } catch (const NetworkFailure& failure) {
            throw Error(failure.description);
        }
    };
}

GoogleClient::GoogleClient(std::string source, std::string target, ClientOptions options)
    : source_(std::move(source)), target_(std::move(target)), options_(std::move(options)),
      http_(options_.http)
{}

std::vector<std::string> GoogleClient::translate_batch(const std::vector<std::string>& texts)
{
    // Starting from a copy makes blank texts their own answer; the other slots are overwritten
    // below.
    std::vector<std::string> out = texts;
    std::vector<std::size_t> todo;
    Texts missing;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (text::is_blank(texts[i]))
            continue;
        if (const auto it = prepared_.find(texts[i]); it != prepared_.end()) {
            out[i] = it->second;
        } else {
            todo.push_back(i);
            missing.push_back(texts[i]);
        }
    }
    // Counts on across the chunks, not within one, so it relies on pack_requests keeping the texts
    // in order.
    std::size_t next = 0;
    for (const Texts& chunk : pack_requests(missing, options_.limits)) {
        Texts translated = translate_chunk(chunk);
        if (translated.size() != chunk.size())
            throw Error("unexpected answer from the service: " + std::to_string(translated.size()) +
                        " translations for " + std::to_string(chunk.size()) + " texts");
        for (auto& t : translated)
            out[todo[next++]] = std::move(t);
    }
    return out;
}

std::string GoogleClient::translate(const std::string& text)
{
    if (text::is_blank(text))
        return text;
    if (const auto it = prepared_.find(text); it != prepared_.end())
        return it->second;
    return translate_chunk({text}).front();
}

// Sends each distinct text once and keeps its answer in prepared_, where translate and
// translate_batch look before they send anything.
void GoogleClient::prepare(const std::vector<std::string>& texts)
{
    if (!options_.prepare_files)
        return;
    for (const Texts& chunk : pack_requests(distinct_texts(texts), options_.limits)) {
        try {
            Texts translated = translate_chunk(chunk);
            // Texts and answers are paired by index, so with unequal counts no pair can be relied
            // on and the whole chunk stays unprepared.
            if (translated.size() != chunk.size())
                continue;
            for (std::size_t i = 0; i < chunk.size(); ++i)
                prepared_.emplace(chunk[i], std::move(translated[i]));
        } catch (const Error&) {
            // Left unprepared: these texts go out with their own batch calls, whose failures
            // are reported there.
        }
    }
}

// Once gtx has shown its block page, the flag on the gate sends this and later chunks straight to
// dict-chrome-ex. When that client is blocked too, the gate is closed and ServiceUnavailable
// replaces the Failure.
GoogleClient::Texts GoogleClient::translate_chunk(const Texts& chunk)
{
    if (!options_.gate->gtx_blocked) {
        try {
            return translate_chunk_gtx(chunk);
        } catch (const Failure& failure) {
            if (failure.kind != FailureKind::Blocked)
                throw;
            options_.gate->gtx_blocked = true;
        }
    }
    try {
        return translate_dict(chunk);
    } catch (const Failure& failure) {
        if (failure.kind != FailureKind::Blocked)
            throw;
        // send's own lock went out of scope when its Failure was thrown, so taking the lock again
        // here does not wait on this call itself.
        const auto lock = options_.gate->lock();
        options_.gate->close_for_block(Clock::now(), BLOCKED_DESCRIPTION);
        throw ServiceUnavailable(BLOCKED_DESCRIPTION);
    }
}

// Tries the multi-text form, which carries one q per text, and falls back to joined lines when the
// gate has the form set aside, the service refuses it or its answer cannot be used.
GoogleClient::Texts GoogleClient::translate_chunk_gtx(const Texts& chunk)
{
    // One text needs no mapping back and goes the single way; this is also where the halving below
    // ends.
    if (chunk.size() == 1)
        return {translate_single_gtx(chunk.front())};
    ServiceGate& gate = *options_.gate;
    if (gate.multi_form_allowed(Clock::now())) {
        try {
            std::string body;
            // Each text adds at least "q=", so the body is empty for the first text alone: {"a",
            // "b"} gives "q=a&q=b".
            for (const auto& t : chunk)
                body += (body.empty() ? "q=" : "&q=") + percent_encode(t);
            const std::string url = options_.base_url +
                                    "/translate_a/t?client=gtx&sl=" + percent_encode(source_) +
                                    "&tl=" + percent_encode(target_) + "&format=text";
            Texts out;
            // Parsing happens inside send, so an answer that cannot be read is reported to the
            // gate and thrown as a Failure like the others.
            send(url, body, [&](const std::string& answer) {
                out = parse_multi_answer(answer, chunk.size(), source_ == "auto");
            });
            return out;
        } catch (const Failure& failure) {
            if (failure.kind == FailureKind::TooLarge)
                return in_halves(chunk,
                                 [this](const Texts& half) { return translate_chunk_gtx(half); });
            // A plain refusal of the form sets it aside for a while; an unusable answer only
            // sends this chunk the other way.
            if (failure.kind == FailureKind::Refused)
                gate.refuse_multi_form(Clock::now());
            else if (failure.kind != FailureKind::Unexpected)
                throw;
        }
    }
    return translate_lines(chunk);
}

// Sends the texts as lines of one request and matches the answer to them line by line. Texts with
// a line feed go out alone first; if the joined answer does not fit, the halves come back here
// until one text is left.
GoogleClient::Texts GoogleClient::translate_lines(const Texts& chunk)
{
    if (chunk.size() == 1)
        return {translate_single_gtx(chunk.front())};
    // A text holding a line feed cannot travel as one line of a joined request.
    const auto has_line_feed = [](const std::string& t) {
        return t.find('\n') != std::string::npos;
    };
    if (std::any_of(chunk.begin(), chunk.end(), has_line_feed)) {
        // Slots are filled in two passes: for {"a", "b\nc", "d"} the middle text is sent alone
        // into slot 1, then "a" and "d" travel joined and fill slots 0 and 2.
        Texts out(chunk.size());
        Texts plain;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (has_line_feed(chunk[i]))
                out[i] = translate_single_gtx(chunk[i]);
            else
                plain.push_back(chunk[i]);
        }
        // The recursion goes one level for this reason, as `plain` holds no line feed. With
        // nothing plain left it is skipped, or an empty query would be sent.
        Texts translated = plain.empty() ? Texts{} : translate_lines(plain);
        std::size_t next = 0;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (!has_line_feed(chunk[i]))
                out[i] = std::move(translated[next++]);
        }
        return out;
    }
    std::string joined;
    for (const auto& t : chunk)
        joined += (joined.empty() ? "" : "\n") + t;
    try {
        Texts out;
        send_single_gtx(joined, [&](const std::string& answer) {
            out = parse_joined_lines_answer(answer, chunk);
        });
        return out;
    } catch (const Failure& failure) {
        // Only these two kinds can turn out differently for fewer lines; a block, a refusal or a
        // lost network goes up unchanged.
        if (failure.kind != FailureKind::TooLarge && failure.kind != FailureKind::Unexpected)
            throw;
    }
    // The service merged, split or reordered lines (or refused the size): each half alone.
    return in_halves(chunk, [this](const Texts& half) { return translate_lines(half); });
}

std::string GoogleClient::translate_single_gtx(const std::string& text)
{
    std::string out;
    send_single_gtx(text, [&](const std::string& answer) { out = parse_single_answer(answer); });
    return out;
}

void GoogleClient::send_single_gtx(const std::string& text,
                                   const std::function<void(const std::string&)>& use)
{
    const std::string url = options_.base_url +
                            "/translate_a/single?client=gtx&sl=" + percent_encode(source_) +
                            "&tl=" + percent_encode(target_) + "&dt=t&ie=UTF-8&oe=UTF-8";
    const std::string q = percent_encode(text);
    // The 3 is the length of "&q=". With a limit of 2000 and a url of 120 bytes, 1877 encoded
    // bytes still go as GET and 1878 go as POST.
    if (url.size() + 3 + q.size() <= options_.max_get_url_bytes)
        send(url + "&q=" + q, {}, use);
    else
        send(url, "q=" + q, use);
}

GoogleClient::Texts GoogleClient::translate_dict(const Texts& chunk)
{
    const std::string url = options_.fallback_base_url +
                            "/translate_a/t?client=dict-chrome-ex&sl=" + percent_encode(source_) +
                            "&tl=" + percent_encode(target_);
    // Each text starts with '&' because the url already holds its first parameters.
    std::string query;
    for (const auto& t : chunk)
        query += "&q=" + percent_encode(t);
    // This client takes GET only: a chunk that makes too long a URL goes in halves.
    if (chunk.size() > 1 && url.size() + query.size() > options_.max_get_url_bytes)
        return in_halves(chunk, [this](const Texts& half) { return translate_dict(half); });
    try {
        Texts out;
        send(url + query, {}, [&](const std::string& answer) {
            out = parse_multi_answer(answer, chunk.size(), source_ == "auto");
        });
        return out;
    } catch (const Failure& failure) {
        // Halves go through translate_dict again, so each is measured against the URL limit anew.
        // A single text cannot be split, and its failure goes to the caller.
        const bool splittable =
            failure.kind == FailureKind::TooLarge || failure.kind == FailureKind::Unexpected;
        if (!splittable || chunk.size() == 1)
            throw;
        return in_halves(chunk, [this](const Texts& half) { return translate_dict(half); });
    }
}

// Sends one request until it is answered, fails for good or runs out of retries. It returns
// normally only after `use` has accepted a 200 answer; every other way out is an exception. The
// gate is told of each outcome, as its pauses and its closing depend on them.
void GoogleClient::send(const std::string& url, const std::string& form_body,
                        const std::function<void(const std::string&)>& use)
{
    ServiceGate& gate = *options_.gate;
    const auto lock = gate.lock(); // one request at a time in the whole process
    // The line feed keeps the two parts apart, so bytes moved from the url to the body give
    // another string to hash.
    const std::size_t key = std::hash<std::string>{}(url + '\n' + form_body);
    // A request that failed for good: this text's failure, unless the service is out of reach.
    const auto give_up = [&](const std::string& description, FailureKind kind,
                             bool connection_level) {
        // Both branches throw, so code after a give_up call is not reached.
        if (gate.on_request_failed(Clock::now(), key, description, connection_level))
            throw ServiceUnavailable(description);
        throw Failure(description, kind);
    };
    std::string last_error;
    bool last_was_connection = false;
    // Three retry delays allow four requests: attempts 0 to 2 may each be followed by a wait, and
    // a transient failure of attempt 3 leaves the loop.
    for (std::size_t attempt = 0;; ++attempt) {
        // Asked before each attempt, retries included, so a closed gate ends the call without
        // another request.
        if (auto reason = gate.closed_reason(Clock::now()))
            throw ServiceUnavailable(*reason);
        std::this_thread::sleep_for(gate.wait_before_request(Clock::now()));

        HttpResponse response;
        try {
            response = http_.request(url, form_body);
        } catch (const NetworkFailure& failure) {
            gate.on_error(Clock::now());
            if (!failure.transient)
                give_up(failure.description, FailureKind::Network, true);
            last_error = failure.description;
            last_was_connection = true;
            // Must come before retry_delays[attempt] is read, which would otherwise run past the
            // end on the last attempt.
            if (attempt >= options_.retry_delays.size())
                break;
            gate.on_throttled(Clock::now(), false, std::nullopt, options_.retry_delays[attempt]);
            continue;
        }
        // Looked for before the status: a block page sent with 429 or 503 would otherwise be
        // retried, and one sent with 200 would be parsed as an answer.
        if (is_block_page(response.body) || response.location.find("/sorry") != std::string::npos) {
            gate.on_error(Clock::now());
            throw Failure(BLOCKED_DESCRIPTION, FailureKind::Blocked);
        }
        // Comes before the 200 branch, so an answer over the limit does not reach `use`.
        if (response.too_large) {
            gate.on_error(Clock::now());
            give_up("unexpected answer from the service: larger than " +
                        std::to_string(options_.http.max_body_bytes) + " bytes from " +
                        host_of(url),
                    FailureKind::Unexpected, false);
        }
        if (response.status == 200) {
            try {
                // An answer out of step with its texts counts as a success for the gate and skips
                // give_up, so it cannot lead to ServiceUnavailable. Other unusable answers count
                // as errors and may.
                use(response.body);
            } catch (const MisalignedAnswer& misaligned) {
                gate.on_success(); // the service answers, only not in step with the texts
                throw Failure(misaligned.what(), FailureKind::Unexpected);
            } catch (const Error& unusable) {
                gate.on_error(Clock::now());
                give_up(unusable.what(), FailureKind::Unexpected, false);
            }
            gate.on_success();
            return;
        }
        gate.on_error(Clock::now());

        const long status = response.status;
        const std::string description = "HTTP " + std::to_string(status) + " from " + host_of(url);
        if (status == 429 || status == 500 || status == 502 || status == 503 || status == 504) {
            last_error = description;
            last_was_connection = false;
            if (attempt >= options_.retry_delays.size())
                break;
            std::optional<Millis> retry_after;
            if (response.retry_after)
                retry_after = std::chrono::duration_cast<Millis>(*response.retry_after);
            // The gate learns whether this was a 429, what wait the service asked for, if it named
            // one, and the delay planned for this attempt. The wait itself happens at the top of
            // the next round.
            gate.on_throttled(Clock::now(), status == 429, retry_after,
                              options_.retry_delays[attempt]);
            continue;
        }
        // Thrown without give_up: the size is at fault, not the service, and the callers can send
        // smaller parts.
        if (status == 400 || status == 413 || status == 414)
            throw Failure(description, FailureKind::TooLarge);
        // Other statuses, such as 403 or 404, are not retried.
        give_up(description, FailureKind::Refused, false);
    }
    // Retries ran out. A connection that keeps timing out or dropping lets no text through.
    give_up(last_error, FailureKind::Network, last_was_connection);
}

} // namespace translation_client
