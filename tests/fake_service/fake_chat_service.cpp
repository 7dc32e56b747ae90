/*
 * Acts as a chat model on a loopback server, in the protocols of OpenAI and Ollama, and spoils its
 * answers as a test asks. A chat request is checked and logged, matched against the armed faults,
 * translated cue by cue, wrapped in the words the faults call for, and sent whole or as a stream.
 * One mutex guards the settings, the counters and the log, which the test thread and the handlers
 * share; it is released before an answer is sent, because delays wait on it. Faults should be
 * armed before the request they are meant for.
 */
#include "tests/fake_service/fake_chat_service.h"

#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/loopback_server.h"

#include <algorithm>
#include <condition_variable>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

namespace test_support {
namespace {

using nlohmann::json;

// Turns the language name in the request into the code translate_text() takes: "French" gives
// "fr". A name not in the table is passed on unchanged, so it shows up in the translation.
std::string code_of(const std::string& language)
{
    static const std::map<std::string, std::string> codes = {
        {"Vietnamese", "vi"}, {"Chinese (Simplified)", "zh-CN"},
        {"French", "fr"},     {"Japanese", "ja"},
        {"English", "en"},
    };
    const auto it = codes.find(language);
    return it == codes.end() ? language : it->second;
}

// An empty `text` matches any batch. `times` counts down to 0, where the entry is spent but stays
// in the list; a negative count never runs out.
struct Armed
{
    ChatFault fault;
    std::string text;
    int times;
};

} // namespace

struct FakeChatService::Impl
{
    // Set with `model` before the server starts and not written afterwards, which is why answer()
    // can read `model` without the lock. An empty key turns off the check of the Authorization
    // header.
    std::string key;
    std::string model;
    std::vector<std::string> models;
    httplib::Server server;

    mutable std::mutex mutex;
    // Wakes the handlers that hang or sleep once `stopping` is set.
    std::condition_variable stopping_cv;
    bool stopping = false;
    std::vector<Armed> faults;
    // 0 turns this limit off, and the same goes for fault_above. Both mean strictly more: with 20,
    // a batch of 20 cues passes and one of 21 is hit.
    std::size_t cut_off_above = 0;
    std::size_t fault_above = 0;
    ChatFault fault_above_kind = ChatFault::LongContext;
    std::chrono::milliseconds delay_per_cue{0};
    std::uint64_t tokens_in = 0;
    std::uint64_t tokens_out = 0;
    // Chat requests only, including those answered with 401 or 400. `all` below counts the model
    // lists as well.
    std::vector<ChatRecord> log;
    std::size_t all = 0;

    // The faults this batch meets, each counted once.
    std::vector<ChatFault> meet(const std::vector<std::string>& texts)
    {
        // Called with the mutex held, as it changes the counts. One batch can meet several faults,
        // and chat() decides which of them wins.
        std::vector<ChatFault> out;
        for (auto& a : faults) {
            if (a.times == 0)
                continue;
            // The armed text must equal one whole text of the batch; a part of one does not match.
            if (!a.text.empty() && std::find(texts.begin(), texts.end(), a.text) == texts.end())
                continue;
            if (a.times > 0)
                --a.times;
            out.push_back(a.fault);
        }
        // This fault has no count: it hits every batch above the limit until clear_faults().
        if (fault_above != 0 && texts.size() > fault_above)
            out.push_back(fault_above_kind);
        return out;
    }

    static void error_answer(httplib::Response& res, int status, const std::string& body)
    {
        res.status = status;
        res.set_content(body, "application/json");
    }

    // The request read into `r`, or false after a 401 or 400 answer.
    bool read_request(const httplib::Request& req, httplib::Response& res, bool openai,
                      ChatRecord& r, json& user)
    {
        // Filled in before any check, so that a refused request still shows its path and header in
        // the log.
        r.path = req.path;
        r.authorization = req.get_header_value("Authorization");
        // With exceptions off, a body that is not JSON gives a discarded value, which fails
        // is_object() below and ends in a 400.
        const json body = json::parse(req.body, nullptr, false);
        // The key is checked before the shape, so a wrong key gives 401 whatever the body holds.
        // The Ollama routes ask for no key.
        if (openai && !key.empty() && r.authorization != "Bearer " + key) {
            error_answer(
                res, 401,
                R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})");
            return false;
        }
        // The request as the protocol has it, or 400.
        const bool shaped =
            body.is_object() && body.value("model", "") == model && body.contains("messages") &&
            body["messages"].is_array() && body["messages"].size() == 2 &&
            body["messages"][0].value("role", "") == "system" &&
            body["messages"][1].value("role", "") == "user" &&
            (openai ? body.contains("response_format") &&
                          body["response_format"].value("type", "") == "json_schema" &&
                          body["response_format"]["json_schema"].value("strict", false) &&
                          body.value("temperature", -1) == 0
                    : body.contains("format") && body["format"].is_object() &&
                          body["options"].value("num_ctx", 0) >= 4096 &&
                          body["options"].value("temperature", -1) == 0);
        // The user message carries JSON as a string, so it is parsed a second time. A request of
        // the wrong shape leaves null here and is turned down together with content that has no
        // cues.
        user =
            shaped ? json::parse(body["messages"][1].value("content", ""), nullptr, false) : json();
        if (!user.is_object() || !user.contains("cues")) {
            error_answer(res, 400, R"({"error":{"message":"bad request"}})");
            return false;
        }
        r.streamed = body.value("stream", false);
        r.model = body.value("model", "");
        r.target_language = user.value("target_language", "");
        r.source_language = user.value("source_language", "");
        // Looks for the wording "from English into" when the source language is English. Without a
        // source language it is false.
        r.system_names_source =
            !r.source_language.empty() &&
            body["messages"][0].value("content", "").find("from " + r.source_language + " into") !=
                std::string::npos;
        for (const auto& c : user["cues"]) {
            r.ids.push_back(c.value("id", -1LL));
            r.texts.push_back(c.value("text", ""));
        }
        // `user` is not const, so a missing "context" is added as null and the loop runs zero
        // times; "glossary" below works the same way. An entry without a translation is recorded
        // as nullopt, which keeps it apart from an empty one.
        for (const auto& c : user["context"])
            r.context.emplace_back(c.value("source", ""),
                                   c.contains("translation")
                                       ? std::optional(c["translation"].get<std::string>())
                                       : std::nullopt);
        for (const auto& g : user["glossary"])
            r.glossary.push_back(g.value("source", ""));
        return true;
    }

    // The cues' answer as the faults make it.
    json cues_answer(const ChatRecord& r, const std::vector<ChatFault>& met)
    {
        // The faults of single texts come first, then those that change the list, so the latter
        // move texts that are already spoiled.
        const auto has = [&](ChatFault f) {
            return std::find(met.begin(), met.end(), f) != met.end();
        };
        const std::string code = code_of(r.target_language);
        json cues = json::array();
        for (std::size_t i = 0; i < r.ids.size(); ++i) {
            std::string text =
                has(ChatFault::Echo) ? r.texts[i] : FakeService::translate_text(r.texts[i], code);
            // meet() tells that the fault applies but not to which cue, so the armed text is
            // looked up again. Its count is not tested here, since this batch may have just used
            // up the last one.
            if (has(ChatFault::EmptyText)) {
                const auto armed = std::find_if(faults.begin(), faults.end(), [](const Armed& a) {
                    return a.fault == ChatFault::EmptyText;
                });
                if (armed != faults.end() && (armed->text.empty() || armed->text == r.texts[i]))
                    text.clear();
            }
            // Adds 81,920 blanks to each cue. The point at the end keeps them inside the text.
            if (has(ChatFault::Pad))
                text += std::string(80 * 1024, ' ') + ".";
            cues.push_back({{"id", r.ids[i]}, {"text", text}});
        }
        // The second text joins the first and its id goes missing: ids 1, 2, 3 become 1, 3. A
        // batch of one cue is left alone.
        if (has(ChatFault::Merge) && cues.size() >= 2) {
            cues[0]["text"] =
                cues[0]["text"].get<std::string>() + " " + cues[1]["text"].get<std::string>();
            cues.erase(1);
        }
        if (has(ChatFault::Drop) && !cues.empty())
            cues.erase(cues.size() - 1);
        if (has(ChatFault::Reorder) && cues.size() >= 2)
            std::swap(cues[0], cues[1]);
        // Comes last, so the ids count the cues as they now stand: 21, 22, 23 become 1, 2, 3, and
        // after a reorder the ids no longer show the swap.
        if (has(ChatFault::Renumber))
            for (std::size_t i = 0; i < cues.size(); ++i)
                cues[i]["id"] = static_cast<long long>(i + 1);
        return cues;
    }

    // The model's content, with the words and blocks the faults put around the JSON.
    static std::string content_of(const json& cues, const json& user,
                                  const std::vector<ChatFault>& met)
    {
        const auto has = [&](ChatFault f) {
            return std::find(met.begin(), met.end(), f) != met.end();
        };
        // Each fault below wraps what the ones before it made, so with several at once the later
        // ones stand outside.
        std::string content = json{{"cues", cues}}.dump();
        // The braces in the closing words come after the JSON, so reading up to the last brace
        // takes in too much.
        if (has(ChatFault::Prose))
            content = "Sure! Here are the translations:\n" + content + "\nI hope {this} helps.";
        if (has(ChatFault::Fences))
            content = "```json\n" + content + "\n```";
        // The block holds a small JSON object with "cues" of its own, which stands before the real
        // answer.
        if (has(ChatFault::Think))
            content = "<think>\nThe user wants {\"cues\": []} translated; keep ids.\n</think>\n" +
                      content;
        // Only the closing tag appears, after a draft with the same ids and the right form. The
        // texts "DRAFT" show if a reader took the draft for the answer.
        if (has(ChatFault::ThinkOpenedBefore)) {
            json draft = cues;
            for (auto& c : draft)
                c["text"] = "DRAFT";
            content = "Let me draft it: " + json{{"cues", draft}}.dump() + "\n</think>\n" + content;
        }
        // An opening brace that is never closed, so counting braces from the first one does not
        // end with the answer.
        if (has(ChatFault::BraceInWords))
            content = "Here is the answer { as asked:\n" + content;
        // The quoted request is valid JSON with "cues" and the same ids, but with the source
        // texts.
        if (has(ChatFault::QuoteInput))
            content = "You sent:\n" + user.dump() + "\nMy translation:\n" + content;
        return content;
    }

    void chat(const httplib::Request& req, httplib::Response& res, bool openai)
    {
        std::unique_lock lock(mutex);
        ++all;
        ChatRecord r;
        json user;
        const bool read = read_request(req, res, openai, r, user);
        // Logged before the result is looked at, so requests() also shows what was refused.
        log.push_back(r);
        if (!read)
            return;
        const std::vector<ChatFault> met = meet(r.texts);
        const auto has = [&](ChatFault f) {
            return std::find(met.begin(), met.end(), f) != met.end();
        };
        // The tests from here down return at once, so their order decides when a batch meets
        // several: a hang comes before any error answer. The wait releases the mutex, which lets
        // other requests through meanwhile.
        if (has(ChatFault::Hang)) {
            // Taken, and never answered: until the fake goes.
            stopping_cv.wait(lock, [this] { return stopping; });
            return;
        }
        if (has(ChatFault::TooMany)) {
            res.status = 429;
            res.set_header("retry-after", "1");
            res.set_header("x-ratelimit-reset-requests", "1s");
            res.set_content(
                R"({"error":{"message":"Rate limit reached","code":"rate_limit_exceeded"}})",
                "application/json");
            return;
        }
        // No retry-after this time, and the only hint has a unit without a number.
        if (has(ChatFault::BadResetHeader)) {
            res.status = 429;
            res.set_header("x-ratelimit-reset-requests", ".s");
            res.set_content(R"({"error":{"message":"Rate limit reached"}})", "application/json");
            return;
        }
        if (has(ChatFault::LongContext)) {
            // As OpenAI answers it, rate-limit headers and all; Ollama says it in its own words.
            res.set_header("retry-after", "20");
            res.set_header("x-ratelimit-reset-requests", "20s");
            res.set_header("x-ratelimit-reset-tokens", "6m0s");
            error_answer(res, 400,
                         openai ? R"({"error":{"message":"This model's maximum context length is )"
                                  R"(8192 tokens.","code":"context_length_exceeded"}})"
                                : R"({"error":"the input length exceeds the context length"})");
            return;
        }
        const bool cut = cut_off_above != 0 && r.ids.size() > cut_off_above;
        std::string content = content_of(cues_answer(r, met), user, met);
        // Half of the bytes leave the JSON unfinished, and the finish reason becomes "length" to
        // match.
        if (cut)
            content = content.substr(0, content.size() / 2);
        const bool refused = has(ChatFault::Refusal);
        // A token is taken as four bytes, so a body of 400 bytes counts as 100. The same numbers
        // go into the answer and the totals, which lets a test compare a client's sum with
        // tokens_counted(). Texts put in for a refusal are not counted.
        const std::uint64_t read_tokens = req.body.size() / 4;
        const std::uint64_t written_tokens = content.size() / 4;
        tokens_in += read_tokens;
        tokens_out += written_tokens;
        const std::string finish = cut ? "length" : "stop";
        const auto delay = delay_per_cue;
        const std::size_t cue_count = r.ids.size();
        // answer() can sleep on this same mutex, so holding it here would lock the handler against
        // itself. What the answer needs from the guarded state, such as the delay, has been copied
        // by now.
        lock.unlock();
        // OpenAI has a field of its own for a refusal, so the content is emptied; for Ollama the
        // refusal is ordinary content.
        if (refused)
            content = openai ? "" : "I cannot help with that request.";
        answer(res, openai, r.streamed, content, refused && openai, finish, read_tokens,
               written_tokens, delay, cue_count);
    }

    // Whole, or streamed in one piece per cue, each after `delay`.
    void answer(httplib::Response& res, bool openai, bool streamed, const std::string& content,
                bool refusal, const std::string& finish, std::uint64_t read_tokens,
                std::uint64_t written_tokens, std::chrono::milliseconds delay,
                std::size_t cue_count)
    {
        // A piece is a server-sent event with a blank line after it for OpenAI, and one line of
        // JSON for Ollama.
        const auto piece = [openai, refusal](const std::string& text) {
            json delta = {{"role", "assistant"}};
            if (refusal)
                delta["refusal"] = text;
            else
                delta["content"] = text;
            return openai ? "data: " +
                                json{{"object", "chat.completion.chunk"},
                                     {"choices", json::array({{{"index", 0}, {"delta", delta}}})}}
                                    .dump() +
                                "\n\n"
                          : json{{"message", {{"role", "assistant"}, {"content", text}}},
                                 {"done", false}}
                                    .dump() +
                                "\n";
        };
        const std::string said = refusal ? "I can't help with that." : content;
        // What ends a stream. For OpenAI these are three events: the finish reason, the usage with
        // an empty "choices", and [DONE]. Ollama puts all of it into one line with "done" set to
        // true.
        std::string last;
        if (openai)
            last =
                "data: " +
                json{{"object", "chat.completion.chunk"},
                     {"choices",
                      json::array(
                          {{{"index", 0}, {"delta", json::object()}, {"finish_reason", finish}}})}}
                    .dump() +
                "\n\ndata: " +
                json{{"object", "chat.completion.chunk"},
                     {"choices", json::array()},
                     {"usage",
                      {{"prompt_tokens", read_tokens}, {"completion_tokens", written_tokens}}}}
                    .dump() +
                "\n\ndata: [DONE]\n\n";
        else
            last = json{{"model", model},
                        {"message", {{"role", "assistant"}, {"content", ""}}},
                        {"done", true},
                        {"done_reason", finish},
                        {"prompt_eval_count", read_tokens},
                        {"eval_count", written_tokens}}
                       .dump() +
                   "\n";
        if (!streamed) {
            // Waits as long as a stream would in total: 10 ms and 20 cues make 200 ms.
            if (delay.count() > 0)
                sleep_unless_stopping(delay * static_cast<long>(cue_count));
            json message = {{"role", "assistant"}};
            if (refusal) {
                message["content"] = nullptr;
                message["refusal"] = said;
            } else {
                message["content"] = said;
            }
            json whole =
                openai
                    ? json{{"id", "chatcmpl-1"},
                           {"object", "chat.completion"},
                           {"choices",
                            json::array(
                                {{{"index", 0}, {"message", message}, {"finish_reason", finish}}})},
                           {"usage",
                            {{"prompt_tokens", read_tokens},
                             {"completion_tokens", written_tokens}}}}
                    : json{{"model", model},
                           {"message", message},
                           {"done", true},
                           {"done_reason", finish},
                           {"prompt_eval_count", read_tokens},
                           {"eval_count", written_tokens}};
            res.set_content(whole.dump(), "application/json");
            return;
        }
        // One piece a cue, the last one carrying the rest of the content.
        std::vector<std::string> pieces;
        // At least one piece, which avoids a division by zero for a batch without cues.
        const std::size_t n = std::max<std::size_t>(cue_count, 1);
        // Equal shares of the bytes, not cut at the borders of cues: 100 bytes for 3 cues give 33,
        // 33 and 34. With fewer bytes than cues the share is 0 and the last piece carries
        // everything.
        const std::size_t size = said.size() / n;
        for (std::size_t i = 0; i < n; ++i)
            pieces.push_back(said.substr(i * size, i + 1 == n ? std::string::npos : size));
        // The server calls the provider after answer() has returned, so the lambda holds copies.
        // `next` is kept in it between calls, each of which sends one piece; once they are used
        // up, the closing text is sent and done() ends the stream. Returning false breaks the
        // stream off, here when the fake is stopping.
        res.set_chunked_content_provider(
            openai ? "text/event-stream" : "application/x-ndjson",
            [this, pieces, piece, last, delay,
             next = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                if (next < pieces.size()) {
                    if (delay.count() > 0 && !sleep_unless_stopping(delay))
                        return false;
                    const std::string part = piece(pieces[next++]);
                    return sink.write(part.data(), part.size());
                }
                sink.write(last.data(), last.size());
                sink.done();
                return true;
            });
    }

    // False when the fake is going away first.
    bool sleep_unless_stopping(std::chrono::milliseconds d)
    {
        // wait_for() gives the value of the predicate, so true means stopping and is turned round.
        // Testing the predicate first also makes a call return at once if the fake is already
        // stopping.
        std::unique_lock lock(mutex);
        return !stopping_cv.wait_for(lock, d, [this] { return stopping; });
    }

    void list_models(const httplib::Request& req, httplib::Response& res, bool openai)
    {
        const std::lock_guard lock(mutex);
        // Counted in `all` but not written to the log, so a test can tell these requests from
        // chats.
        ++all;
        if (openai && !key.empty() && req.get_header_value("Authorization") != "Bearer " + key) {
            error_answer(res, 401, R"({"error":{"message":"Incorrect API key provided"}})");
            return;
        }
        json list = json::array();
        // Ollama lists its models with a tag, so "m" appears as "m:latest"; OpenAI gives the bare
        // name.
        for (const auto& m : models)
            list.push_back(openai ? json{{"id", m}, {"object", "model"}}
                                  : json{{"name", m + ":latest"}, {"model", m + ":latest"}});
        res.set_content(
            (openai ? json{{"object", "list"}, {"data", list}} : json{{"models", list}}).dump(),
            "application/json");
    }

    // Both protocols share their handlers and differ in the flag passed on. The routes must be in
    // place before the server starts.
    void routes()
    {
        server.Post(
            "/v1/chat/completions",
            [this](const httplib::Request& req, httplib::Response& res) { chat(req, res, true); });
        server.Post("/api/chat", [this](const httplib::Request& req, httplib::Response& res) {
            chat(req, res, false);
        });
        server.Get("/v1/models", [this](const httplib::Request& req, httplib::Response& res) {
            list_models(req, res, true);
        });
        server.Get("/api/tags", [this](const httplib::Request& req, httplib::Response& res) {
            list_models(req, res, false);
        });
    }

    ~Impl()
    {
        {
            // The flag is set under the mutex so that a handler between its test and its wait
            // cannot miss the wake-up. The block then releases the mutex, which the woken handlers
            // need to leave their wait, before the server is stopped.
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        stopping_cv.notify_all();
        loop.reset();
    }

    // Last: it stops serving before the state the handlers read is gone.
    std::optional<LoopbackServer> loop;
};

FakeChatService::FakeChatService(std::string key, std::string model)
    : impl_(std::make_unique<Impl>())
{
    impl_->key = std::move(key);
    impl_->model = std::move(model);
    impl_->models = {impl_->model, "other-model"};
    impl_->routes();
    // Last, because requests can arrive from here on and the handlers read everything set above.
    impl_->loop.emplace(impl_->server);
}

FakeChatService::~FakeChatService() = default;

std::string FakeChatService::base_url() const
{
    return impl_->loop->base_url();
}

void FakeChatService::set_fault(ChatFault fault, std::string text, int times)
{
    // Faults add up: a new one does not replace those armed before, even of the same kind.
    const std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({fault, std::move(text), times});
}

void FakeChatService::set_cut_off_above(std::size_t cues)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->cut_off_above = cues;
}

void FakeChatService::set_fault_above(std::size_t cues, ChatFault fault)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->fault_above = cues;
    impl_->fault_above_kind = fault;
}

void FakeChatService::set_delay_per_cue(std::chrono::milliseconds delay)
{
    // A request already being answered keeps the delay it copied.
    const std::lock_guard lock(impl_->mutex);
    impl_->delay_per_cue = delay;
}

std::pair<std::uint64_t, std::uint64_t> FakeChatService::tokens_counted() const
{
    // Both totals are read under one lock, so they belong to the same set of requests.
    const std::lock_guard lock(impl_->mutex);
    return {impl_->tokens_in, impl_->tokens_out};
}

void FakeChatService::set_models(std::vector<std::string> models)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->models = std::move(models);
}

void FakeChatService::clear_faults()
{
    // Puts back the undisturbed behaviour but leaves the models, the token totals and the log. A
    // request that already hangs goes on hanging, as only stopping wakes it.
    const std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
    impl_->cut_off_above = 0;
    impl_->fault_above = 0;
    impl_->delay_per_cue = std::chrono::milliseconds(0);
}

std::vector<ChatRecord> FakeChatService::requests() const
{
    // Returns a copy, which later requests do not change.
    const std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::size_t FakeChatService::all_requests() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->all;
}

void FakeChatService::clear_requests()
{
    // The token totals are not reset with the log, so tokens_counted() still covers the requests
    // forgotten here.
    const std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
    impl_->all = 0;
}

} // namespace test_support
