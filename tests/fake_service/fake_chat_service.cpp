#include "tests/fake_service/fake_chat_service.h"

#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/loopback_server.h"

#include <algorithm>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

namespace test_support {
namespace {

using nlohmann::json;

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

struct Armed
{
    ChatFault fault;
    std::string text;
    int times;
};

} // namespace

struct FakeChatService::Impl
{
    std::string key;
    std::string model;
    httplib::Server server;

    mutable std::mutex mutex;
    std::vector<Armed> faults;
    std::size_t cut_off_above = 0;
    std::vector<ChatRecord> log;
    std::size_t all = 0;

    // The faults this batch meets, each counted once.
    std::vector<ChatFault> meet(const std::vector<std::string>& texts)
    {
        std::vector<ChatFault> out;
        for (auto& a : faults) {
            if (a.times == 0)
                continue;
            if (!a.text.empty() && std::find(texts.begin(), texts.end(), a.text) == texts.end())
                continue;
            if (a.times > 0)
                --a.times;
            out.push_back(a.fault);
        }
        return out;
    }

    void chat(const httplib::Request& req, httplib::Response& res, bool openai)
    {
        const std::lock_guard lock(mutex);
        ++all;
        ChatRecord r;
        r.path = req.path;
        r.authorization = req.get_header_value("Authorization");
        const json body = json::parse(req.body, nullptr, false);
        if (openai && !key.empty() && r.authorization != "Bearer " + key) {
            log.push_back(r);
            res.status = 401;
            res.set_content(
                R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})",
                "application/json");
            return;
        }
        // The request as the protocol has it, or 400.
        const bool shaped =
            body.is_object() && body.value("model", "") == model && body.contains("messages") &&
            body["messages"].is_array() && body["messages"].size() == 2 &&
            body["messages"][0].value("role", "") == "system" &&
            body["messages"][1].value("role", "") == "user" &&
            (openai
                 ? body.contains("response_format") &&
                       body["response_format"].value("type", "") == "json_schema" &&
                       body["response_format"]["json_schema"].value("strict", false) &&
                       body.value("temperature", -1) == 0
                 : body.value("stream", true) == false && body.contains("format") &&
                       body["format"].is_object() && body["options"].value("num_ctx", 0) >= 4096 &&
                       body["options"].value("temperature", -1) == 0);
        const json user =
            shaped ? json::parse(body["messages"][1].value("content", ""), nullptr, false) : json();
        if (!user.is_object() || !user.contains("cues")) {
            log.push_back(r);
            res.status = 400;
            res.set_content(R"({"error":{"message":"bad request"}})", "application/json");
            return;
        }
        r.model = body.value("model", "");
        r.target_language = user.value("target_language", "");
        for (const auto& c : user["cues"]) {
            r.ids.push_back(c.value("id", -1LL));
            r.texts.push_back(c.value("text", ""));
        }
        for (const auto& c : user["context"])
            r.context.emplace_back(c.value("source", ""),
                                   c.contains("translation")
                                       ? std::optional(c["translation"].get<std::string>())
                                       : std::nullopt);
        for (const auto& g : user["glossary"])
            r.glossary.push_back(g.value("source", ""));
        log.push_back(r);

        const std::vector<ChatFault> met = meet(r.texts);
        const auto has = [&](ChatFault f) {
            return std::find(met.begin(), met.end(), f) != met.end();
        };
        if (has(ChatFault::TooMany)) {
            res.status = 429;
            res.set_header("retry-after", "1");
            res.set_header("x-ratelimit-reset-requests", "1s");
            res.set_content(
                R"({"error":{"message":"Rate limit reached","code":"rate_limit_exceeded"}})",
                "application/json");
            return;
        }
        const std::string code = code_of(r.target_language);
        json cues = json::array();
        for (std::size_t i = 0; i < r.ids.size(); ++i) {
            std::string text = FakeService::translate_text(r.texts[i], code);
            if (has(ChatFault::EmptyText)) {
                const auto armed = std::find_if(faults.begin(), faults.end(), [](const Armed& a) {
                    return a.fault == ChatFault::EmptyText;
                });
                if (armed != faults.end() && (armed->text.empty() || armed->text == r.texts[i]))
                    text.clear();
            }
            cues.push_back({{"id", r.ids[i]}, {"text", text}});
        }
        if (has(ChatFault::Merge) && cues.size() >= 2) {
            cues[0]["text"] =
                cues[0]["text"].get<std::string>() + " " + cues[1]["text"].get<std::string>();
            cues.erase(1);
        }
        if (has(ChatFault::Drop) && !cues.empty())
            cues.erase(cues.size() - 1);
        if (has(ChatFault::Reorder) && cues.size() >= 2)
            std::swap(cues[0], cues[1]);
        if (has(ChatFault::Renumber))
            for (std::size_t i = 0; i < cues.size(); ++i)
                cues[i]["id"] = static_cast<long long>(i + 1);
        std::string content = json{{"cues", cues}}.dump();
        if (has(ChatFault::Prose))
            content = "Sure! Here are the translations:\n" + content + "\nI hope {this} helps.";
        if (has(ChatFault::Fences))
            content = "```json\n" + content + "\n```";
        if (has(ChatFault::Think))
            content = "<think>\nThe user wants {\"cues\": []} translated; keep ids.\n</think>\n" +
                      content;
        const bool cut = cut_off_above != 0 && r.ids.size() > cut_off_above;
        if (cut)
            content = content.substr(0, content.size() / 2);
        const bool refused = has(ChatFault::Refusal);
        json message = {{"role", "assistant"}};
        if (refused && openai) {
            message["content"] = nullptr;
            message["refusal"] = "I can't help with that.";
        } else {
            message["content"] = refused ? "I cannot help with that request." : content;
        }
        json answer;
        if (openai)
            answer = {{"id", "chatcmpl-1"},
                      {"object", "chat.completion"},
                      {"choices", json::array({{{"index", 0},
                                                {"message", message},
                                                {"finish_reason", cut ? "length" : "stop"}}})}};
        else
            answer = {{"model", model},
                      {"message", message},
                      {"done", true},
                      {"done_reason", cut ? "length" : "stop"}};
        res.set_content(answer.dump(), "application/json");
    }

    void routes()
    {
        server.Post(
            "/v1/chat/completions",
            [this](const httplib::Request& req, httplib::Response& res) { chat(req, res, true); });
        server.Post("/api/chat", [this](const httplib::Request& req, httplib::Response& res) {
            chat(req, res, false);
        });
        server.Get("/v1/models", [this](const httplib::Request& req, httplib::Response& res) {
            const std::lock_guard lock(mutex);
            ++all;
            if (!key.empty() && req.get_header_value("Authorization") != "Bearer " + key) {
                res.status = 401;
                res.set_content(R"({"error":{"message":"Incorrect API key provided"}})",
                                "application/json");
                return;
            }
            res.set_content(
                json{{"object", "list"},
                     {"data", json::array({{{"id", model}, {"object", "model"}},
                                           {{"id", "other-model"}, {"object", "model"}}})}}
                    .dump(),
                "application/json");
        });
        server.Get("/api/tags", [this](const httplib::Request&, httplib::Response& res) {
            const std::lock_guard lock(mutex);
            ++all;
            res.set_content(json{{"models", json::array({{{"name", model + ":latest"},
                                                          {"model", model + ":latest"}}})}}
                                .dump(),
                            "application/json");
        });
    }
    // Last: it stops serving before the state the handlers read is gone.
    std::optional<LoopbackServer> loop;
};

FakeChatService::FakeChatService(std::string key, std::string model)
    : impl_(std::make_unique<Impl>())
{
    impl_->key = std::move(key);
    impl_->model = std::move(model);
    impl_->routes();
    impl_->loop.emplace(impl_->server);
}

FakeChatService::~FakeChatService() = default;

std::string FakeChatService::base_url() const
{
    return impl_->loop->base_url();
}

void FakeChatService::set_fault(ChatFault fault, std::string text, int times)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({fault, std::move(text), times});
}

void FakeChatService::set_cut_off_above(std::size_t cues)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->cut_off_above = cues;
}

void FakeChatService::clear_faults()
{
    const std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
    impl_->cut_off_above = 0;
}

std::vector<ChatRecord> FakeChatService::requests() const
{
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
    const std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
    impl_->all = 0;
}

} // namespace test_support
