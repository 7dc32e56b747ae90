#include "translation_client/chat/chat_protocol.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/answers.h"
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

MisalignedAnswer misaligned(const std::string& what)
{
    return MisalignedAnswer("unexpected answer from the model: " + what);
}

// Inside a JSON string: past an escaped character, or out of the string at its closing quote.
void step_in_string(char c, std::size_t& i, bool& in_string)
{
    if (c == '\\')
        ++i;
    else if (c == '"')
        in_string = false;
}

// Every balanced {...} span of `s`, as a JSON parser would see it: braces inside strings are not
// counted, and a brace in words that never closes leaves the spans after it intact. Spans
// nested deeper than a few levels are left out: an answer is never inside them, and reading them
// would cost the square of the length.
std::vector<std::pair<std::size_t, std::size_t>> balanced_spans(std::string_view s)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::vector<std::size_t> open;
    bool in_string = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (in_string) {
            step_in_string(c, i, in_string);
        } else if (c == '"') {
            // Quotes in words outside any object are words.
            in_string = !open.empty();
        } else if (c == '{') {
            open.push_back(i);
        } else if (c == '}' && !open.empty()) {
            constexpr std::size_t DEEPEST = 8;
            if (open.size() <= DEEPEST)
                spans.emplace_back(open.back(), i);
            open.pop_back();
        }
    }
    return spans;
}

// The end of the JSON object that starts at `open`, braces inside strings not counted; npos
// when it does not close.
std::size_t object_end(std::string_view s, std::size_t open)
{
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (in_string) {
            step_in_string(c, i, in_string);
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

// The answer, when the object between `open` and `close` is one.
json answer_at(std::string_view content, std::size_t open, std::size_t close)
{
    const std::string_view part = content.substr(open, close - open + 1);
    json parsed = json::parse(part.begin(), part.end(), nullptr, false);
    if (parsed.is_object() && parsed.contains("cues") && parsed["cues"].is_array() &&
        !parsed.contains("target_language"))
        return parsed;
    return json();
}

// The answer in a model's content: after the last </think> (a template may have opened the
// block before the content began), the last complete JSON object with a "cues" list that is
// not the request quoted back (which has a "target_language"). An object that opens with its
// "cues" is sought first, from its own brace, so that quotes and braces in the words before it
// cannot unbalance it; then any balanced object.
json answer_in(std::string_view content)
{
    if (const auto think = content.rfind("</think>"); think != std::string_view::npos)
        content.remove_prefix(think + 8);
    constexpr std::size_t MOST_TRIED = 16;
    std::size_t tried = 0;
    for (auto key = content.rfind("\"cues\"");
         key != std::string_view::npos && key > 0 && tried < MOST_TRIED;
         key = content.rfind("\"cues\"", key - 1)) {
        std::size_t open = key;
        while (open > 0 && std::isspace(static_cast<unsigned char>(content[open - 1])) != 0)
            --open;
        if (open == 0 || content[open - 1] != '{')
            continue;
        ++tried;
        if (const auto close = object_end(content, open - 1); close != std::string_view::npos) {
            if (json found = answer_at(content, open - 1, close); !found.is_null())
                return found;
        }
    }
    auto spans = balanced_spans(content);
    // Latest end first; of spans ending together (none do), the outer one.
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    for (const auto& [open, close] : spans) {
        if (content.substr(open, close - open + 1).find("\"cues\"") == std::string_view::npos)
            continue;
        if (json found = answer_at(content, open, close); !found.is_null())
            return found;
    }
    return json();
}

} // namespace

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
    json content = {{"target_language", batch.target_language},
                    {"context", std::move(context)},
                    {"glossary", std::move(glossary)},
                    {"cues", std::move(cues)}};
    if (!batch.source_language.empty())
        content["source_language"] = batch.source_language;
    return content.dump();
}

std::string chat_request_body(ChatApi api, const std::string& model, const ChatBatch& batch)
{
    const std::string system = chat_instructions(batch.target_language, batch.source_language);
    const std::string user = chat_user_content(batch);
    const json messages = json::array(
        {{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", user}}});
    if (api == ChatApi::OpenAI)
        return json{{"model", model},
                    {"temperature", 0},
                    {"stream", true},
                    {"stream_options", {{"include_usage", true}}},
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
                {"stream", true},
                {"format", cue_schema()},
                {"options", {{"temperature", 0}, {"num_ctx", num_ctx}}},
                {"messages", messages}}
        .dump();
}

namespace {

std::uint64_t count_in(const json& object, const char* field)
{
    if (!object.is_object() || !object.contains(field) || !object[field].is_number_unsigned())
        return 0;
    return object[field].get<std::uint64_t>();
}

std::string string_in(const json& object, const char* field)
{
    if (!object.is_object() || !object.contains(field) || !object[field].is_string())
        return {};
    return object[field].get<std::string>();
}

// A server's error inside an answer: {"error": "..."} (Ollama) or {"error": {"message": ...}}.
void throw_if_error(const json& part)
{
    if (!part.is_object() || !part.contains("error"))
        return;
    const json& error = part["error"];
    std::string message =
        error.is_string() ? error.get<std::string>() : string_in(error, "message");
    throw unusable("the server reported an error: " + text::printable(message.substr(0, 300)));
}

// One piece of an answer, whole or streamed, added to `out`.
void add_part(ChatApi api, const json& part, ChatReply& out)
{
    throw_if_error(part);
    if (api == ChatApi::OpenAI) {
        if (part.contains("usage") && part["usage"].is_object()) {
            out.tokens_in += count_in(part["usage"], "prompt_tokens");
            out.tokens_out += count_in(part["usage"], "completion_tokens");
        }
        if (!part.contains("choices") || !part["choices"].is_array() || part["choices"].empty())
            return;
        const json& choice = part["choices"][0];
        if (!choice.is_object())
            throw unusable("no choices");
        if (string_in(choice, "finish_reason") == "length")
            out.cut_off = true;
        // Streamed pieces are deltas; a whole answer is one message.
        for (const char* field : {"delta", "message"}) {
            if (choice.contains(field) && choice[field].is_object()) {
                out.content += string_in(choice[field], "content");
                out.refusal += string_in(choice[field], "refusal");
                out.any_message = true;
            }
        }
        return;
    }
    if (string_in(part, "done_reason") == "length")
        out.cut_off = true;
    out.tokens_in += count_in(part, "prompt_eval_count");
    out.tokens_out += count_in(part, "eval_count");
    if (part.contains("message") && part["message"].is_object()) {
        out.content += string_in(part["message"], "content");
        out.any_message = true;
    }
}

} // namespace

ChatReply parse_chat_reply(ChatApi api, const std::string& body)
{
    ChatReply out;
    const json whole = json::parse(body, nullptr, false);
    if (whole.is_object()) {
        add_part(api, whole, out);
    } else {
        // Streamed: server-sent events ("data: {...}" lines, "data: [DONE]" at the end) or one
        // JSON object a line (Ollama).
        std::string_view rest = body;
        bool any_part = false;
        while (!rest.empty()) {
            const auto nl = rest.find('\n');
            std::string_view line = text::trim_whitespace(rest.substr(0, nl));
            rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
            if (line.starts_with("data:"))
                line = text::trim_whitespace(line.substr(5));
            else if (line.starts_with("event:") || line.starts_with(":") ||
                     line.starts_with("id:") || line.starts_with("retry:"))
                continue;
            if (line.empty() || line == "[DONE]")
                continue;
            const json part = json::parse(line.begin(), line.end(), nullptr, false);
            if (!part.is_object())
                throw unusable("not JSON");
            add_part(api, part, out);
            any_part = true;
        }
        if (!any_part)
            throw unusable("not JSON");
    }
    if (!out.any_message && out.refusal.empty())
        throw unusable("no message");
    return out;
}

bool is_context_overflow(const HttpResponse& response)
{
    if (response.status != 400 && response.status != 413)
        return false;
    std::string lower = response.body.substr(0, 4096);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("context_length_exceeded") != std::string::npos ||
           lower.find("context length") != std::string::npos ||
           lower.find("context window") != std::string::npos ||
           lower.find("maximum context") != std::string::npos;
}

std::vector<std::string> chat_translations(const std::string& content, const ChatBatch& batch)
{
    const json answer = answer_in(content);
    if (!answer.is_object())
        throw misaligned("no list of cues");
    const json& cues = answer["cues"];
    if (cues.size() != batch.cues.size())
        throw misaligned(std::to_string(cues.size()) + " cues for " +
                         std::to_string(batch.cues.size()));
    std::vector<std::string> out;
    out.reserve(cues.size());
    bool echo = true;
    bool words = false;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const json& cue = cues[i];
        if (!cue.is_object() || !cue.contains("id") || !cue["id"].is_number_integer() ||
            !cue.contains("text") || !cue["text"].is_string())
            throw misaligned("a cue without its id or text");
        const ChatCue& sent = batch.cues[i];
        if (cue["id"].get<long long>() != sent.id)
            throw misaligned("cue " + std::to_string(cue["id"].get<long long>()) + " where cue " +
                             std::to_string(sent.id) + " belongs");
        std::string text = cue["text"].get<std::string>();
        if (text::is_blank(text) && !text::is_blank(sent.text))
            throw misaligned("an empty translation of cue " + std::to_string(sent.id));
        // Padding, or the text of several cues: never written.
        if (answer_too_long(sent.text, text))
            throw misaligned("a translation of cue " + std::to_string(sent.id) +
                             " far longer than its source");
        echo = echo && text::trim_whitespace(text) == text::trim_whitespace(sent.text);
        words = words || text::count_words_with_letters(sent.text) >= 2;
        out.push_back(std::move(text));
    }
    // Every text back as it was sent: the model repeated its input instead of translating.
    if (echo && words && !batch.same_language)
        throw misaligned("every cue came back untranslated");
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
