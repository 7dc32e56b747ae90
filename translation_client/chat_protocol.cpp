#include "translation_client/chat_protocol.h"

#include "text/unicode.h"
#include "translation_client/availability.h"
#include "translation_client/engine_answers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

namespace translation_client {
namespace {

using nlohmann::json;

json cue_schema()
{
    const json cue = {
        {"type", "object"},
        {"properties", {{"id", {{"type", "integer"}}}, {"text", {{"type", "string"}}}}},
        {"required", {"id", "text"}},
        {"additionalProperties", false}};
    return {{"type", "object"},
            {"properties", {{"cues", {{"type", "array"}, {"items", cue}}}}},
            {"required", {"cues"}},
            {"additionalProperties", false}};
}

Error unusable(const std::string& what)
{
    return Error("unexpected answer from the model: " + what);
}

// The end of the JSON object that starts at `open`, braces inside strings not counted; npos
// when it does not close.
std::size_t object_end(std::string_view s, std::size_t open)
{
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The answer in a model's content: after a <think> block, the first JSON object with a "cues"
// list, whatever words or code fences stand around it.
json answer_in(std::string_view content)
{
    if (const auto think = content.find("<think>"); think != std::string_view::npos) {
        const auto end = content.find("</think>", think);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 8);
    }
    for (auto open = content.find('{'); open != std::string_view::npos;
         open = content.find('{', open + 1)) {
        const auto close = object_end(content, open);
        if (close == std::string_view::npos)
            break;
        const std::string_view part = content.substr(open, close - open + 1);
        json parsed = json::parse(part.begin(), part.end(), nullptr, false);
        if (parsed.is_object() && parsed.contains("cues"))
            return parsed;
    }
    return json();
}

} // namespace

std::string chat_instructions(const std::string& target_language)
{
    return "You translate film and TV subtitles into " + target_language +
           ". The user message is JSON. \"cues\" are the subtitle texts to translate, each with "
           "its id. \"context\" holds the cues just before them, with their translations where "
           "made: use it to keep names, forms of address and pronouns consistent, and do not "
           "translate it again. \"glossary\" gives terms to translate as stated; a term whose "
           "target equals its source is a name to keep as it is. Translate every cue into " +
           target_language +
           " as a subtitle reads: natural, short, faithful to its tone. Answer with JSON only: "
           "{\"cues\": [{\"id\": <the cue's id>, \"text\": <its translation>}]}, one entry for "
           "every cue, with the same ids in the same order. Never merge, split, drop, add or "
           "renumber cues, and never leave a text empty. A marker such as {1} or {2} stands for "
           "formatting: keep each one exactly once, in its order, beside the words it marks.";
}

std::string chat_user_content(const ChatBatch& batch)
{
    json context = json::array();
    for (const auto& c : batch.context) {
        json entry = {{"source", c.source}};
        if (c.translation)
            entry["translation"] = *c.translation;
        context.push_back(std::move(entry));
    }
    json glossary = json::array();
    for (const auto& g : batch.glossary)
        glossary.push_back({{"source", g.source}, {"target", g.target}});
    json cues = json::array();
    for (const auto& c : batch.cues)
        cues.push_back({{"id", c.id}, {"text", c.text}});
    return json{{"target_language", batch.target_language},
                {"context", std::move(context)},
                {"glossary", std::move(glossary)},
                {"cues", std::move(cues)}}
        .dump();
}

std::string chat_request_body(ChatApi api, const std::string& model, const ChatBatch& batch)
{
    const std::string system = chat_instructions(batch.target_language);
    const std::string user = chat_user_content(batch);
    const json messages = json::array(
        {{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", user}}});
    if (api == ChatApi::OpenAI)
        return json{{"model", model},
                    {"temperature", 0},
                    {"messages", messages},
                    {"response_format",
                     {{"type", "json_schema"},
                      {"json_schema",
                       {{"name", "subtitle_cues"}, {"strict", true}, {"schema", cue_schema()}}}}}}
            .dump();
    // Ollama's default context (2,048 tokens) cuts off a batch; a token is about 2 bytes of
    // prompt, and the answer takes about what the cues take again.
    std::size_t source_bytes = 0;
    for (const auto& c : batch.cues)
        source_bytes += c.text.size();
    const std::size_t wanted = (system.size() + user.size()) / 2 + source_bytes + 1024;
    const std::size_t num_ctx =
        std::clamp<std::size_t>((wanted + 2047) / 2048 * 2048, 4096, 131072);
    return json{{"model", model},
                {"stream", false},
                {"format", cue_schema()},
                {"options", {{"temperature", 0}, {"num_ctx", num_ctx}}},
                {"messages", messages}}
        .dump();
}

ChatReply parse_chat_reply(ChatApi api, const std::string& body)
{
    const json answer = json::parse(body, nullptr, false);
    if (!answer.is_object())
        throw unusable("not JSON");
    ChatReply out;
    const json* message = nullptr;
    if (api == ChatApi::OpenAI) {
        if (!answer.contains("choices") || !answer["choices"].is_array() ||
            answer["choices"].empty() || !answer["choices"][0].is_object())
            throw unusable("no choices");
        const json& choice = answer["choices"][0];
        out.cut_off = choice.value("finish_reason", json()).is_string() &&
                      choice["finish_reason"] == "length";
        if (choice.contains("message"))
            message = &choice["message"];
    } else {
        out.cut_off =
            answer.value("done_reason", json()).is_string() && answer["done_reason"] == "length";
        if (answer.contains("message"))
            message = &answer["message"];
    }
    if (message == nullptr || !message->is_object())
        throw unusable("no message");
    if (message->contains("refusal") && (*message)["refusal"].is_string())
        out.refusal = (*message)["refusal"].get<std::string>();
    if (message->contains("content") && (*message)["content"].is_string())
        out.content = (*message)["content"].get<std::string>();
    return out;
}

std::vector<std::string> chat_translations(const std::string& content, const ChatBatch& batch)
{
    const json answer = answer_in(content);
    if (!answer.is_object() || !answer["cues"].is_array())
        throw unusable("no list of cues");
    const json& cues = answer["cues"];
    if (cues.size() != batch.cues.size())
        throw unusable(std::to_string(cues.size()) + " cues for " +
                       std::to_string(batch.cues.size()));
    std::vector<std::string> out;
    out.reserve(cues.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const json& cue = cues[i];
        if (!cue.is_object() || !cue.contains("id") || !cue["id"].is_number_integer() ||
            !cue.contains("text") || !cue["text"].is_string())
            throw unusable("a cue without its id or text");
        if (cue["id"].get<long long>() != batch.cues[i].id)
            throw unusable("cue " + std::to_string(cue["id"].get<long long>()) + " where cue " +
                           std::to_string(batch.cues[i].id) + " belongs");
        std::string text = cue["text"].get<std::string>();
        if (text::is_blank(text) && !text::is_blank(batch.cues[i].text))
            throw unusable("an empty translation of cue " + std::to_string(batch.cues[i].id));
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::string> parse_chat_models(ChatApi api, const std::string& body)
{
    const json answer = json::parse(body, nullptr, false);
    const char* list = api == ChatApi::OpenAI ? "data" : "models";
    if (!answer.is_object() || !answer.contains(list) || !answer[list].is_array())
        throw unusable("no list of models");
    std::vector<std::string> out;
    for (const auto& m : answer[list]) {
        for (const char* field : {"id", "name", "model"}) {
            if (m.is_object() && m.contains(field) && m[field].is_string()) {
                out.push_back(m[field].get<std::string>());
                break;
            }
        }
    }
    return out;
}

std::string language_name(const std::string& code)
{
    for (const auto& [name, have] : google_languages()) {
        if (have == code) {
            std::string out = name;
            // "chinese (simplified)" -> "Chinese (Simplified)"
            for (std::size_t i = 0; i < out.size(); ++i) {
                if ((i == 0 || out[i - 1] == ' ' || out[i - 1] == '(') &&
                    std::islower(static_cast<unsigned char>(out[i])) != 0)
                    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
            }
            return out;
        }
    }
    return code;
}

} // namespace translation_client
