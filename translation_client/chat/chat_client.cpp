/*
 * Translates batches of cues through a chat model and sets up the connection to it. One ChatEngine
 * is shared by the clients of a connection and carries the batch size, the flags for notices given
 * once and the usage counts; each client adds a file's texts, the translations made and a batch
 * limit of its own. file_begun has to run before a file's batches, then pack cuts them, batch_for
 * adds numbers, context and glossary, and send_chunk sends them. A failure lowers a limit that the
 * next pack reads. connect_chat_engine checks the key and model before it hands over to
 * chat_connection, which sends nothing itself.
 */
#include "translation_client/chat/chat_client.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/failure.h"
#include "translation_client/glossary.h"
#include "translation_client/http/requests.h"

#include <algorithm>

namespace translation_client {
namespace {

// Counts code points, the same unit pack holds against its limit.
std::size_t code_points(const Texts& texts)
{
    std::size_t n = 0;
    for (const auto& t : texts)
        n += text::code_point_count(t);
    return n;
}

// Why no batch gets through: the key refused, or its quota used up. Names the key by its tail.
std::string chat_refusal(const ChatEngine& engine, const HttpResponse& response, bool quota)
{
    const std::string label(engine_label(engine.id));
    const std::string where =
        " (HTTP " + std::to_string(response.status) + " from " + engine.host() + ")";
    const std::string key = engine.key.empty() ? "no key" : "the key " + key_tail(engine.key);
    if (quota)
        return label + " says " + key + " has no quota left" + where +
               "; add credit to the account, or use another key";
    return label + " refused " + key + where + "; check it, or store another";
}

// 401 and 403 refuse the key; OpenAI's 429 "insufficient_quota" is a spent account, which
// waiting does not mend. Nothing, when the answer is about this request only.
std::optional<bool> refusal_of(const HttpResponse& response)
{
    // The bool inside tells which refusal it is: false for the key, true for the quota. Callers
    // must test the optional and not its value, or a refused key looks like no refusal.
    if (response.status == 401 || response.status == 403)
        return false;
    // A 429 without this word gives nothing here and is left to the ordinary handling of the
    // answer.
    if (response.status == 429 && response.body.find("insufficient_quota") != std::string::npos)
        return true;
    return std::nullopt;
}

// `size` lowered to `value`, never raised; 0 in `size` is no size yet. Batches in flight together
// may lower it at once.
void lower_to(std::atomic<std::size_t>& size, std::size_t value)
{
    // A failed exchange loads the current value into `now`, and the test is made again with it. If
    // one batch lowers 40 to 10 while another tries 20, the second sees 10 and stops.
    std::size_t now = size.load();
    while ((now == 0 || value < now) && !size.compare_exchange_weak(now, value)) {
    }
}

// Only the missing ":latest" is made up for; a name with any other tag must match exactly.
bool model_offered(const std::vector<std::string>& models, const std::string& model)
{
    // Ollama names a model with its tag; "llama3" is "llama3:latest".
    return std::any_of(models.begin(), models.end(),
                       [&](const std::string& m) { return m == model || m == model + ":latest"; });
}

} // namespace

std::string ChatEngine::host() const
{
    return host_of(url);
}

HttpRequest ChatEngine::models_request() const
{
    // The path is appended with its own slash, which is why chat_engine_for strips trailing
    // slashes from the address.
    HttpRequest r{url + (api == ChatApi::OpenAI ? "/models" : "/api/tags"), "", "", {}};
    if (!key.empty())
        r.headers.emplace_back("Authorization", "Bearer " + key);
    // Set by the same test as the header, so the mark and the header cannot disagree.
    r.carries_key = !key.empty();
    return r;
}

HttpRequest ChatEngine::chat_request(const std::string& body) const
{
    HttpRequest r{url + (api == ChatApi::OpenAI ? "/chat/completions" : "/api/chat"),
                  body,
                  "application/json",
                  {}};
    if (!key.empty())
        r.headers.emplace_back("Authorization", "Bearer " + key);
    r.carries_key = !key.empty();
    return r;
}

// An empty or "auto" source leaves source_language_ empty, and batch_for passes that on as it is.
// `engine` must not be null: it is used without a test.
ChatClient::ChatClient(std::shared_ptr<const ChatEngine> engine, std::string target_code,
                       CoreSettings settings, const std::string& source_code)
    : ServiceClient(std::move(settings)), engine_(std::move(engine)),
      language_(language_name(target_code)),
      source_language_(source_code.empty() || source_code == "auto" ? std::string()
                                                                    : language_name(source_code))
{}

std::size_t ChatClient::engine_char_limit() const
{
    // A configured 0 is raised to 1, so the limit is never zero.
    return std::max<std::size_t>(engine_->options.batch_chars, 1);
}

std::size_t ChatClient::chars_of(const Texts& chunk) const
{
    return code_points(chunk);
}

std::vector<Texts> ChatClient::pack(const Texts& texts, std::size_t char_limit) const
{
    // Two limits apply and the smaller wins: one shared by the clients of the engine, and one of
    // this client, where 0 means none has been set.
    std::size_t max_cues = std::max<std::size_t>(engine_->batch_cues->load(), 1);
    if (const std::size_t file_cues = file_batch_cues_.load(); file_cues != 0)
        max_cues = std::min(max_cues, file_cues);
    std::vector<Texts> out;
    Texts current;
    std::size_t chars = 0;
    for (const auto& t : texts) {
        const std::size_t c = text::code_point_count(t);
        // Testing for an empty batch first lets a text longer than the limit go in a batch of its
        // own. With a limit of 100, texts of 60, 50 and 30 make two batches: 60 alone, as 110 is
        // too many, then 50 and 30.
        if (!current.empty() && (current.size() >= max_cues || chars + c > char_limit)) {
            out.push_back(std::move(current));
            // A moved-from vector has no specified content; clear makes it empty for certain.
            current.clear();
            chars = 0;
        }
        current.push_back(t);
        chars += c;
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

void ChatClient::file_begun(const Texts& file_texts, const Answers& made)
{
    // file_texts_ and first_position_ are written without a lock and batch_for reads them without
    // one, so no batch of this client may be in flight here.
    file_texts_ = file_texts;
    first_position_.clear();
    // Positions count from 1. emplace keeps the first one, so a repeated text has the number of
    // its first occurrence.
    for (std::size_t i = 0; i < file_texts_.size(); ++i)
        first_position_.emplace(file_texts_[i], static_cast<long long>(i + 1));
    // `made` brings in translations that exist already, so they can serve as context. Entries
    // already in made_ are kept.
    const std::lock_guard lock(made_mutex_);
    for (const auto& [source, translation] : made)
        made_.emplace(source, translation);
}

ChatBatch ChatClient::batch_for(const Texts& chunk) const
{
    ChatBatch batch;
    batch.target_language = language_;
    batch.source_language = source_language_;
    // Cues out of the file (a piece of a long text) are numbered in the batch, without context.
    const bool in_file = std::all_of(chunk.begin(), chunk.end(), [&](const std::string& t) {
        // One text from outside the file is enough to number the whole batch from 1; the two kinds
        // of number are never mixed.
        return first_position_.contains(t);
    });
    for (std::size_t i = 0; i < chunk.size(); ++i)
        batch.cues.push_back(
            {in_file ? first_position_.at(chunk[i]) : static_cast<long long>(i + 1), chunk[i]});
    if (in_file && !batch.cues.empty()) {
        constexpr long long CONTEXT_CUES = 8;
        const long long first = batch.cues.front().id;
        // Held while made_ is read, since other batches add to it as their answers come in.
        const std::lock_guard lock(made_mutex_);
        // Context is the eight positions before the batch's first cue: 4 to 11 for a batch that
        // starts at 12, only 1 and 2 for one that starts at 3.
        for (long long p = std::max<long long>(1, first - CONTEXT_CUES); p < first; ++p) {
            const std::string& source = file_texts_[static_cast<std::size_t>(p - 1)];
            if (text::is_blank(source))
                continue;
            ContextCue c{source, std::nullopt};
            // A cue without a translation yet, as when its own batch is still in flight, is given
            // as source text alone.
            if (const auto made = made_.find(source); made != made_.end())
                c.translation = made->second;
            batch.context.push_back(std::move(c));
        }
    }
    // Only entries whose term occurs in a cue of this batch are sent, so a long glossary does not
    // swell each request.
    for (const auto& entry : engine_->options.glossary) {
        if (std::any_of(chunk.begin(), chunk.end(), [&entry](const std::string& t) {
                return glossary_term_in(t, entry.first);
            }))
            batch.glossary.push_back({entry.first, entry.second});
    }
    return batch;
}

void ChatClient::halve_for_file(const std::string& why)
{
    // Half the size in force, not of the part of a batch that failed while it was split.
    const std::size_t now = file_batch_cues_.load();
    // With 40 in force and a split part of 10 failing, the limit becomes 20 and not 5.
    const std::size_t in_force = now == 0 ? engine_->batch_cues->load() : now;
    lower_to(file_batch_cues_, std::max<std::size_t>(in_force / 2, 1));
    // exchange returns the old value, so one batch alone gives the notice even when several fail
    // together. Later halvings are silent.
    if (!file_halving_said_.exchange(true))
        notice("      " + why + "; the batches of this file now carry at most " +
               std::to_string(file_batch_cues_.load()) +
               (file_batch_cues_.load() == 1 ? " cue." : " cues."));
}

void ChatClient::halve_for_run(std::size_t cues, std::atomic<bool>& said, const std::string& why)
{
    // Goes by the size of the request that failed: a batch of 40 lowers the limit to 20, and a
    // part of 20 that fails as well lowers it to 10. The limit sits in the shared engine, so it
    // binds every client of that engine.
    lower_to(*engine_->batch_cues, std::max<std::size_t>(cues / 2, 1));
    if (!said.exchange(true))
        notice("      " + why + "; batches now carry at most " +
               std::to_string(engine_->batch_cues->load()) +
               (engine_->batch_cues->load() == 1 ? " cue." : " cues."));
}

Results ChatClient::send_chunk(const Texts& chunk)
{
    // Built once, because the reply is read against the same numbered cues that were sent.
    const ChatBatch batch = batch_for(chunk);
    ChatReply reply;
    std::vector<std::string> translations;
    try {
        send(engine_->chat_request(chat_request_body(engine_->api, engine_->model, batch)), chunk,
             [&](const std::string& body) {
                 reply = parse_chat_reply(engine_->api, body);
                 // Counted before the reply is judged: a cut-off or declined answer used tokens
                 // too.
                 engine_->usage->tokens_in += reply.tokens_in;
                 engine_->usage->tokens_out += reply.tokens_out;
                 // Leaves the content unread, as a cut-off answer may stop in the middle of a cue.
                 // The flag is dealt with after send has returned.
                 if (reply.cut_off)
                     return;
                 if (!reply.refusal.empty())
                     throw Failure("the model declined: " + text::printable(reply.refusal),
                                   FailureKind::Declined);
                 translations = chat_translations(reply.content, batch);
             });
    } catch (const Failure& failure) {
        // A single cue cannot be made a smaller batch, so its timeout changes nothing.
        if (failure.kind == FailureKind::TimedOut && chunk.size() > 1)
            halve_for_file("A batch got no answer in time");
        // The counter goes up only for misaligned answers, because && stops at the kind. A batch
        // that succeeds sets it back to 0; other failures leave it as it is.
        if (failure.kind == FailureKind::Misaligned && ++misaligned_in_a_row_ >= 2) {
            misaligned_in_a_row_ = 0;
            if (chunk.size() > 1)
                halve_for_file("The model's answers did not line up twice in a row");
        }
        // Halving affects batches packed later. What becomes of this one is up to the caller, who
        // gets the failure unchanged.
        throw;
    }
    if (reply.cut_off) {
        // The model's length is too short for batches this size: smaller ones from now on.
        halve_for_run(chunk.size(), *engine_->cut_off_said,
                      "The model's answer was cut off at its length");
        // Thrown outside the try block, so the handler above neither sees it nor halves the file's
        // limit as well.
        throw Failure("the model's answer was cut off at its length", FailureKind::TooLarge);
    }
    misaligned_in_a_row_ = 0;
    Results out;
    {
        const std::lock_guard lock(made_mutex_);
        // Copies the translations before the loop below moves them away. For a source translated
        // before, the earlier translation is kept as context.
        for (std::size_t i = 0; i < chunk.size() && i < translations.size(); ++i)
            made_.emplace(chunk[i], translations[i]);
    }
    for (auto& t : translations)
        out.emplace_back(std::move(t));
    return out;
}

void ChatClient::send_probe()
{
    // The parsed list is thrown away: parsing serves to reject a body that is no list of models.
    // Without texts the request is left out of the usage count.
    send(engine_->models_request(), {},
         [this](const std::string& body) { (void)parse_chat_models(engine_->api, body); });
}

void ChatClient::send(const HttpRequest& request, const Texts& texts,
                      const std::function<void(const std::string&)>& use)
{
    AnswerRules rules;
    rules.inspect = [this](const HttpResponse& response) {
        // A refused key or spent quota concerns every batch, so it ends the call as an unavailable
        // service and not as a failure of these texts.
        if (const auto quota = refusal_of(response)) {
            // The gate is told first, since the throw leaves the function.
            gate().on_error(control().now());
            throw ServiceUnavailable(chat_refusal(*engine_, response, *quota),
                                     Unreachable::Refused);
        }
    };
    rules.too_large = [this, &texts](const HttpResponse& response) {
        // A 413 that is no context overflow also counts as too large, but it says nothing about
        // the model and leaves the shared batch size alone.
        if (!is_context_overflow(response))
            return response.status == 413;
        // Longer than the model's context: smaller batches for the rest of the run.
        halve_for_run(texts.size(), *engine_->context_said,
                      "The request was longer than the model's context");
        return true;
    };
    send_request(
        engine_->host(), texts,
        [&] {
            // Counted inside the callback, each time it runs and before the request goes out, so a
            // request that fails is counted as well.
            if (!texts.empty())
                ++engine_->usage->requests;
            return http().request(request);
        },
        rules, use);
}

namespace {

std::shared_ptr<ChatEngine> chat_engine_for(const EngineChoice& choice)
{
    auto engine = std::make_shared<ChatEngine>();
    engine->id = choice.id;
    // Ollama alone has its own API here; the other engines are spoken to in OpenAI's form.
    engine->api = choice.id == EngineId::Ollama ? ChatApi::Ollama : ChatApi::OpenAI;
    engine->url =
        without_trailing_slashes(choice.url.empty() ? default_chat_url(choice.id) : choice.url);
    engine->model = choice.model;
    engine->key = choice.key;
    engine->options = choice.chat;
    // Clients hold the engine as const. The counters and flags sit behind pointers so that they
    // can still change, and so that clients share them.
    engine->batch_cues = std::make_shared<std::atomic<std::size_t>>(
        std::max<std::size_t>(choice.chat.batch_cues, 1));
    engine->cut_off_said = std::make_shared<std::atomic<bool>>(false);
    engine->context_said = std::make_shared<std::atomic<bool>>(false);
    engine->usage = std::make_shared<ChatUsage>();
    // Zero or a negative time means none was chosen.
    engine->request_timeout = choice.request_timeout.count() > 0
                                  ? choice.request_timeout
                                  : default_request_timeout(choice.id);
    return engine;
}

// What to do when the server's address answers 404: an OpenAI-compatible API lives under /v1.
std::string not_found_hint(const ChatEngine& engine)
{
    // No hint when the address already ends in /v1, for then the path is not the cause.
    if (engine.api != ChatApi::OpenAI || engine.url.ends_with("/v1"))
        return {};
    return "; an OpenAI-compatible server's address ends in /v1 (" + without_userinfo(engine.url) +
           "/v1)";
}

std::vector<std::string> read_models(const ChatEngine& engine,
                                     const std::shared_ptr<RunControl>& control)
{
    const std::string label(engine_label(engine.id));
    // Comes before the session is made, so that an unacceptable address gets no request with the
    // key.
    refuse_unencrypted_key(label, engine.key, engine.url);
    HttpSettings settings;
    // A limit on the whole request, unlike a translation, where only the time without data is
    // limited.
    settings.total_timeout = std::chrono::seconds(20);
    HttpSession http(cancellable(settings, control));
    HttpResponse answer;
    try {
        control->check();
        answer = http.request(engine.models_request());
    } catch (const NetworkFailure& failure) {
        // A stopped run can surface as a network failure. Asking the control first lets it report
        // the stop before the server is called unreachable.
        control->check();
        if (engine.api == ChatApi::Ollama)
            throw Error("could not reach Ollama at " + engine.host() +
                        ": is it running? Start it with 'ollama serve'");
        throw Error("could not reach " + label + " at " + engine.host() + ": " +
                    failure.description);
    }
    // Tested ahead of the general status check, so a 401 or 403 becomes EngineRefused and names
    // the key, not just a status.
    if (const auto quota = refusal_of(answer))
        throw EngineRefused(chat_refusal(engine, answer, *quota));
    if (answer.status != 200)
        throw Error("could not read the models of " + label + " at " + engine.host() + ": HTTP " +
                    std::to_string(answer.status) +
                    (answer.status == 404 ? not_found_hint(engine) : std::string()));
    // Parse errors are thrown again with the engine and host added, which the parser does not
    // know.
    try {
        return parse_chat_models(engine.api, answer.body);
    } catch (const Error& e) {
        throw Error("could not read the models of " + label + " at " + engine.host() + ": " +
                    e.what());
    }
}

// "'a', 'b' and 3 more".
std::string some_models(const std::vector<std::string>& models)
{
    constexpr std::size_t SHOWN = 5;
    std::string out;
    for (std::size_t i = 0; i < models.size() && i < SHOWN; ++i) {
        // " and " goes before the last name only when the names are all shown. Three give "'a',
        // 'b' and 'c'"; seven give five names parted by commas and then " and 2 more".
        const bool last = i + 1 == models.size() || i + 1 == SHOWN;
        out += (i == 0                           ? ""
                : last && models.size() <= SHOWN ? " and "
                                                 : ", ") +
               std::string("'") + text::printable(models[i]) + "'";
    }
    if (models.size() > SHOWN)
        out += " and " + std::to_string(models.size() - SHOWN) + " more";
    return out;
}

std::string usage_line(const ChatUsage& usage)
{
    // Each counter is loaded once, so the tests and the text below use the same numbers even if a
    // request is still adding to them.
    const std::uint64_t read = usage.tokens_in.load();
    const std::uint64_t written = usage.tokens_out.load();
    const std::uint64_t requests = usage.requests.load();
    // Empty when the model was not asked.
    if (requests == 0)
        return {};
    if (read == 0 && written == 0)
        return "The model was asked " + std::to_string(requests) +
               (requests == 1 ? " time" : " times") + "; its server did not count tokens.";
    return "The model read " + std::to_string(read) + " tokens and wrote " +
           std::to_string(written) + " in " + std::to_string(requests) +
           (requests == 1 ? " request." : " requests.");
}

} // namespace

std::vector<std::string> list_chat_models(const EngineChoice& choice,
                                          const std::shared_ptr<RunControl>& control)
{
    // The engine is a temporary that lives until read_models has returned its own list.
    return read_models(*chat_engine_for(choice), control);
}

EngineConnection connect_chat_engine(const EngineChoice& choice,
                                     const std::shared_ptr<RunControl>& control)
{
    const std::string label(engine_label(choice.id));
    const std::shared_ptr<ChatEngine> engine = chat_engine_for(choice);
    // Tested before anything is sent, so a missing model name costs no request.
    if (engine->model.empty())
        throw EngineRefused(label + " needs a model: give one with --model NAME");
    const std::vector<std::string> models = read_models(*engine, control);
    if (!model_offered(models, engine->model))
        throw EngineRefused("the model '" + text::printable(engine->model) + "' is not among the " +
                            std::to_string(models.size()) +
                            (models.size() == 1 ? " model" : " models") + " of " + label + " at " +
                            engine->host() +
                            (models.empty() ? std::string() : ": it has " + some_models(models)));
    // Builds a new engine from the same choice. The one used for the check is dropped, and the
    // usage counts begin at zero.
    return chat_connection(choice);
}

EngineConnection chat_connection(const EngineChoice& choice)
{
    const std::string label(engine_label(choice.id));
    const std::shared_ptr<ChatEngine> engine = chat_engine_for(choice);
    EngineConnection out;
    // A model is asked for any language by its name.
    out.code_for = [](const std::string& code) -> std::optional<std::string> { return code; };
    std::shared_ptr<const ChatEngine> shared = engine;
    // 0 stands for no choice and takes the engine's default; the result is kept between 1 and
    // MAX_PARALLEL.
    const std::size_t parallel = std::clamp<std::size_t>(
        choice.parallel != 0 ? choice.parallel : default_parallel(choice.id), 1, MAX_PARALLEL);
    // Captures the shared pointer by value, so the engine lives as long as the factory or any
    // client made by it.
    out.factory = [shared, parallel](const std::string& source,
                                     const std::string& target) -> std::unique_ptr<Client> {
        CoreSettings core;
        core.gate = shared_gate(shared->id);
        // The answer streams: it may take as long as the model needs, while something comes.
        core.http.total_timeout = std::chrono::milliseconds::zero();
        // With no total limit, this is what ends a request whose server has gone silent.
        core.http.idle_timeout = shared->request_timeout;
        core.parallel = parallel;
        return std::make_unique<ChatClient>(shared, target, std::move(core), source);
    };
    out.header_line = "Engine: " + label + " at " + engine->host() + ", model " + engine->model +
                      (engine->key.empty() ? " (no key)" : " (key " + key_tail(engine->key) + ")");
    // Holds the usage alone, so the line can still be asked for after the clients are gone.
    out.usage_line = [usage = engine->usage] { return usage_line(*usage); };
    return out;
}

} // namespace translation_client
