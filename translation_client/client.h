#pragma once

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace translation_client {

// A failed request; what() is a description a user can act on.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Why the service is out of reach.
enum class Unreachable
{
    Busy,    // failing request after request, or busy answers until the breaker opened
    Blocked, // the "unusual traffic" page
    Network, // no connection at all: no name, refused, reset or timing out, for every text
    Refused, // a keyed service refuses the key, or its quota is used up: waiting does not help
};

// The service is out of reach for every text (blocked, no network, or failing request after
// request): a run cannot go on as it is, unlike a failure that only one text meets.
class ServiceUnavailable : public Error
{
public:
    explicit ServiceUnavailable(const std::string& what, Unreachable cause = Unreachable::Busy)
        : Error(what), why(cause)
    {}
    Unreachable why;
};

// Why one text got no translation, for the run's summary.
enum class KeptReason
{
    Refused,    // the service or the model declined it, or answered an error for it alone
    Misaligned, // every answer for it was of another shape, or did not line up with it
    TooLong,    // too long to send, even in pieces
    NoAnswer,   // no answer came for it within the time limit
};

// One text got no translation and keeps its source; what() says why.
class TextNotTranslated : public Error
{
public:
    TextNotTranslated(const std::string& what, KeptReason why) : Error(what), reason(why) {}
    KeptReason reason;
};

// (text, translation) pairs.
using Answers = std::vector<std::pair<std::string, std::string>>;

// Languages as (lower-case English name, service code), in the service's order.
using LanguageList = std::vector<std::pair<std::string, std::string>>;

// A client for one source and one target language. Not shared between threads. Every method is
// the contract's: a client that wraps another forwards each of them.
class Client
{
public:
    virtual ~Client() = default;

    // One translation per text, in order; throws Error (ServiceUnavailable when no text can get
    // through), never answers a list of another length.
    virtual std::vector<std::string> translate_batch(const std::vector<std::string>& texts) = 0;

    // Throws Error, or ServiceUnavailable when no text can get through.
    virtual std::string translate(const std::string& text) = 0;

    // Before prepare() and the batch calls: every cue text of the file in order (a client that
    // numbers cues or reads them in context takes their places from it), and translations
    // already made for some of them (by the memory, or by the engine this one takes over from),
    // which are never sent and serve as context. Optional: prepare() alone takes its texts as
    // the file.
    virtual void begin_file(const std::vector<std::string>& file_texts, const Answers& made) = 0;

    // Translates the texts of a whole file ahead of its batch calls, in as few requests as the
    // client can, so that those calls answer without a request. Throws only Stopped: a text left
    // unprepared goes out with its batch call, and at the first sign that the service is out of
    // reach it stops, so that the batch calls meet the outage where the run waits it out.
    virtual void prepare(const std::vector<std::string>& texts) = 0;

    // Hands each group of answers that passed every check (one request's, as a rule) to `sink`
    // as soon as they arrive, as (text, translation) pairs. Answers given to begin_file are not
    // handed on.
    using AnswerSink = std::function<void(const Answers& answers)>;
    virtual void set_answer_sink(AnswerSink sink) = 0;

    // One small request past every cache and memory, to learn whether the service answers
    // again: returns when it does, throws ServiceUnavailable (or Error) while it does not.
    virtual void probe() = 0;

    // Lines for the run's log that the client has to say (a limit it learned), once each.
    [[nodiscard]] virtual std::vector<std::string> take_notices() = 0;

    // How many requests prepare() and the batch calls of one file holding these texts would
    // send when every request is answered; sends nothing.
    [[nodiscard]] virtual std::size_t requests_for(const std::vector<std::string>& texts) const = 0;
};

// One request per distinct text that is not blank: requests_for of a client that packs nothing.
[[nodiscard]] inline std::size_t one_request_per_text(const std::vector<std::string>& texts)
{
    std::set<std::string_view> distinct;
    for (const auto& t : texts) {
        if (t.find_first_not_of(" \t\r\n") != std::string::npos)
            distinct.insert(t);
    }
    return distinct.size();
}

// A client that reaches no service (for fuzzing, benchmarks and tests): nothing to prepare,
// probe or say, and one request per distinct text.
class LocalClient : public Client
{
public:
    void begin_file(const std::vector<std::string>& file_texts, const Answers& made) override
    {
        (void)file_texts;
        (void)made;
    }
    void prepare(const std::vector<std::string>& texts) override { (void)texts; }
    void set_answer_sink(AnswerSink sink) override { (void)sink; }
    void probe() override {}
    [[nodiscard]] std::vector<std::string> take_notices() override { return {}; }
    [[nodiscard]] std::size_t requests_for(const std::vector<std::string>& texts) const override
    {
        return one_request_per_text(texts);
    }
};

// Creates a client for (source, target); may throw.
using ClientFactory =
    std::function<std::unique_ptr<Client>(const std::string& source, const std::string& target)>;

// The supported languages; may throw.
using LanguageSource = std::function<LanguageList()>;

} // namespace translation_client
