/*
 * Supplies the ServiceClient core with what is particular to Google's web translation: how texts
 * are measured and packed, how a chunk is sent and how the service is probed. send_chunk hands a
 * chunk to send_either_way, which picks gtx or, after a block, dict-chrome-ex; within gtx a chunk
 * goes as a multi-text form, as joined lines or as a single text. A chunk that fails is not split
 * here: a Failure is thrown whose kind tells the core what went wrong. What was learnt is kept on
 * the gate and, per text, in joined_only_.
 */
#include "translation_client/google_web/google_client.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/answer_cache.h"
#include "translation_client/answers.h"
#include "translation_client/failure.h"
#include "translation_client/request_loop.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace translation_client {
ClientOptions options_from_environment()
{
    ClientOptions options;
    if (const char* base = std::getenv("VELMORO_TRANSLATE_URL"); base != nullptr && *base != '\0') {
        // The request paths begin with '/', so the base must not end with one.
        const std::string url = without_trailing_slashes(base);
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
        try {
            return std::make_unique<GoogleClient>(source, target, options_from_environment());
        } catch (const NetworkFailure& failure) {
            throw Error(failure.description);
        }
    };
}

namespace {

// What a probe asks: short, and in no subtitle's way.
constexpr const char* PROBE_TEXT = "Good morning.";

} // namespace

// The base class is initialized before the members, so it reads its settings from `options` before
// options_ takes the rest by move.
GoogleClient::GoogleClient(std::string source, std::string target, ClientOptions options)
    : ServiceClient(static_cast<const CoreSettings&>(options)), source_(std::move(source)),
      target_(std::move(target)), options_(std::move(options))
{}

std::size_t GoogleClient::engine_char_limit() const
{
    return options_.limits.max_request_chars;
}

std::size_t GoogleClient::chars_of(const Texts& chunk) const
{
    return request_chars(chunk);
}

// Packs with the limit the core passes in, which may differ from the configured one; the other
// limits stay as set in the options.
std::vector<Texts> GoogleClient::pack(const Texts& texts, std::size_t char_limit) const
{
    RequestLimits limits = options_.limits;
    limits.max_request_chars = char_limit;
    return pack_requests(texts, limits);
}

std::size_t GoogleClient::piece_chars(std::size_t char_limit) const
{
    // With a limit of 40 a piece may hold 39 characters. The limit must be at least 1, as the
    // unsigned subtraction would wrap round at 0.
    return char_limit - 1; // request_chars counts a separator with each text
}

std::size_t GoogleClient::count_requests(const Texts& texts, std::size_t char_limit) const
{
    RequestLimits limits = options_.limits;
    limits.max_request_chars = char_limit;
    // The qualified name is needed: inside the class, plain count_requests finds this member and
    // not the free function.
    return translation_client::count_requests(texts, limits);
}

// Uses the same route as real texts, so a probe also moves on to dict-chrome-ex when gtx is
// blocked. A missing or blank translation counts as a failed probe.
void GoogleClient::send_probe()
{
    const Results answer = send_chunk({PROBE_TEXT});
    if (!answer.front() || text::is_blank(*answer.front()))
        throw Error("the service gave no answer to a probe");
}

// Passes failures on to the core, changing one case: TooLarge asks for smaller parts, which a
// single text does not have, so it becomes Refused.
Results GoogleClient::send_chunk(const Texts& chunk)
{
    try {
        return send_either_way(chunk);
    } catch (const Failure& failure) {
        // One text within the limits that the service calls too large is refused: no smaller
        // request carries it.
        if (chunk.size() == 1 && failure.kind == FailureKind::TooLarge)
            throw Failure(failure.what(), FailureKind::Refused);
        throw;
    }
}

Results GoogleClient::send_either_way(const Texts& chunk)
{
    ServiceGate& gate = this->gate();
    if (!gate.gtx_blocked) {
        try {
            return translate_chunk_gtx(chunk);
        } catch (const Failure& failure) {
            if (failure.kind != FailureKind::Blocked)
                throw;
            // Set on the gate and not on this client, so later chunks and other clients with the
            // same gate skip gtx too.
            gate.gtx_blocked = true;
        }
    }
    try {
        return translate_dict(chunk);
    } catch (const Failure& failure) {
        if (failure.kind != FailureKind::Blocked)
            throw;
        // Both clients are blocked, so the gate is closed, under its lock because other clients
        // use it, and the failure becomes one that no smaller chunk could get past.
        const auto lock = gate.lock();
        gate.close_for_block(control().now(), BLOCKED_DESCRIPTION);
        throw ServiceUnavailable(BLOCKED_DESCRIPTION, Unreachable::Blocked);
    }
}

// One marked text is enough to send the whole chunk the joined way. The mutex is released on
// return, before any request goes out.
bool GoogleClient::multi_form_unusable(const Texts& chunk) const
{
    const std::lock_guard lock(joined_only_mutex_);
    return std::any_of(chunk.begin(), chunk.end(),
                       [this](const std::string& t) { return joined_only_.contains(t); });
}

Results GoogleClient::translate_chunk_gtx(const Texts& chunk)
{
    // A single text takes this way even when it is not marked, so the multi-text form carries two
    // texts or more.
    if (chunk.size() == 1)
        return {translate_single_gtx(chunk.front())};
    ServiceGate& gate = this->gate();
    // Texts whose multi-text answer was unusable go the joined way, in whatever part the core
    // narrows them to.
    if (!multi_form_unusable(chunk) && gate.multi_form_allowed(control().now())) {
        try {
            std::string body;
            for (const auto& t : chunk)
                body += (body.empty() ? "q=" : "&q=") + form_encode(t);
            const std::string url = options_.base_url +
                                    "/translate_a/t?client=gtx&sl=" + percent_encode(source_) +
                                    "&tl=" + percent_encode(target_) + "&format=text";
            Results out;
            // The answer is parsed whole before the first translation is stored, so one that fails
            // to parse leaves `out` empty and a repeated request does not append to leftovers.
            send(url, body, chunk, [&](const std::string& answer) {
                for (auto& t : parse_multi_answer(answer, chunk.size(), source_ == "auto"))
                    out.emplace_back(std::move(t));
            });
            return out;
        } catch (const Failure& failure) {
            // A plain refusal of the form sets it aside for a while; an unusable answer only
            // sends these texts the other way. Anything else one text may cause is the core's
            // to narrow.
            if (failure.kind == FailureKind::Refused)
                gate.refuse_multi_form(control().now());
            else if (failure.kind == FailureKind::Unexpected ||
                     failure.kind == FailureKind::Misaligned) {
                // The lock ends with this block, so it is not held while translate_lines waits for
                // the network. Marking the texts and not the form lets other texts still use the
                // multi-text way.
                const std::lock_guard lock(joined_only_mutex_);
                joined_only_.insert(chunk.begin(), chunk.end());
            } else
                throw;
        }
    }
    return translate_lines(chunk);
}

// Joins the texts with line feeds into one request. Texts that hold a line break are sent alone,
// and the answers are put back in the order of `chunk`.
Results GoogleClient::translate_lines(const Texts& chunk)
{
    if (chunk.size() == 1)
        return {translate_single_gtx(chunk.front())};
    // A text holding a line break cannot travel as one line of a joined request.
    const auto has_line_break = [](const std::string& t) {
        // A carriage return counts too, not just the line feed used for joining.
        return t.find_first_of("\r\n") != std::string::npos;
    };
    if (std::any_of(chunk.begin(), chunk.end(), has_line_break)) {
        Results out(chunk.size());
        Texts plain;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            // A chunk of one takes the early return at the top, so this call does not come back to
            // the split.
            if (has_line_break(chunk[i]))
                out[i] = translate_lines({chunk[i]}).front();
            else
                plain.push_back(chunk[i]);
        }
        Results translated = plain.empty() ? Results{} : translate_lines(plain);
        // Walks `translated` while `i` walks `chunk`: for {"a", "b\nc", "d"}, translated[0] goes
        // to slot 0 and translated[1] to slot 2.
        std::size_t next = 0;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (!has_line_break(chunk[i]))
                out[i] = std::move(translated[next++]);
        }
        return out;
    }
    std::string joined;
    for (const auto& t : chunk)
        joined += (joined.empty() ? "" : "\n") + t;
    // The service may merge, split or reorder lines, refuse the size or fail on one of them:
    // the core narrows the chunk.
    Results out;
    send_single_gtx(joined, chunk, [&](const std::string& answer) {
        for (auto& t : parse_joined_lines_answer(answer, chunk))
            out.emplace_back(std::move(t));
    });
    return out;
}

// The text is passed twice, as the query and as the one text the request carries. The parser gets
// it as well, to hold the answer against its source.
std::string GoogleClient::translate_single_gtx(const std::string& text)
{
    std::string out;
    send_single_gtx(text, {text},
                    [&](const std::string& answer) { out = parse_single_answer(answer, text); });
    return out;
}

// `text` is what goes on the wire, and `texts` are the texts it stands for: for joined lines that
// is one query for many texts.
void GoogleClient::send_single_gtx(const std::string& text, const Texts& texts,
                                   const std::function<void(const std::string&)>& use)
{
    const std::string url = options_.base_url +
                            "/translate_a/single?client=gtx&sl=" + percent_encode(source_) +
                            "&tl=" + percent_encode(target_) + "&dt=t&ie=UTF-8&oe=UTF-8";
    const std::string q = percent_encode(text);
    // With the default host, sl=auto and tl=vi the url has 99 bytes, so 1898 encoded bytes still
    // go as GET and 1899 go as POST. A POST body is form-encoded instead of percent-encoded.
    if (url.size() + 3 + q.size() <= options_.max_get_url_bytes)
        send(url + "&q=" + q, {}, texts, use);
    else
        send(url, "q=" + form_encode(text), texts, use);
}

Results GoogleClient::translate_dict(const Texts& chunk)
{
    const std::string url = options_.fallback_base_url +
                            "/translate_a/t?client=dict-chrome-ex&sl=" + percent_encode(source_) +
                            "&tl=" + percent_encode(target_);
    // Measured together with the url below. A single text is sent even when it is over that
    // length, since there is nothing to halve.
    std::string query;
    for (const auto& t : chunk)
        query += "&q=" + percent_encode(t);
    // This client takes GET only: a chunk that makes too long a URL is the core's to halve.
    if (chunk.size() > 1 && url.size() + query.size() > options_.max_get_url_bytes)
        throw Failure("the request is too long for this client's address", FailureKind::TooLarge);
    Results out;
    send(url + query, {}, chunk, [&](const std::string& answer) {
        for (auto& t : parse_multi_answer(answer, chunk.size(), source_ == "auto"))
            out.emplace_back(std::move(t));
    });
    return out;
}

} // namespace translation_client
