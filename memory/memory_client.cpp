/*
 * Wraps a translation client so that texts already in the translation memory are answered from
 * there and only the rest reach the inner client. recall looks texts up and fills known_, which
 * the translating methods consult before they ask the inner client; fresh answers go back through
 * remember or the answer sink. asked_, used_ and stored_ keep one client from repeating lookups
 * and writes. The factories at the end decide whether a client gets this wrapper and under which
 * key its entries are kept.
 */
#include "memory/memory_client.h"

#include "text/unicode.h"

namespace memory {

MemoryClient::MemoryClient(std::unique_ptr<translation_client::Client> inner,
                           std::shared_ptr<TranslationMemory> memory, std::string target,
                           MemoryMode mode)
    : inner_(std::move(inner)), memory_(std::move(memory)), target_(std::move(target)), mode_(mode)
{
    // Installs the storing sink even if no caller ever sets one, so answers reported by the inner
    // client reach the memory from the start.
    set_answer_sink({});
}

void MemoryClient::set_answer_sink(AnswerSink sink)
{
    // Stores before forwarding, so answers are kept even if the caller's sink throws. Whatever the
    // inner client reports here also survives a batch that fails later. The lambda holds this, so
    // the object must stay in place while the inner client can call it.
    inner_->set_answer_sink([this, sink = std::move(sink)](const translation_client::Answers& a) {
        memory_->store(a, target_);
        for (const auto& answer : a)
            stored_.insert(answer.first);
        if (sink)
            sink(a);
    });
}

MemoryClient::~MemoryClient()
{
    // Recalled sources are collected over the client's life and reported in one call here.
    memory_->note_used(used_, target_);
}

void MemoryClient::recall(const std::vector<std::string>& texts)
{
    // The mode limits only reading: in other modes the memory is not searched, but new answers are
    // still stored.
    if (mode_ != MemoryMode::ReadWrite)
        return;
    std::vector<std::string> unknown;
    for (const auto& t : texts) {
        // asked_ records misses as well as hits, so a text is looked up at most once per client,
        // however often prepare and translate_batch pass it.
        if (!text::is_blank(t) && asked_.insert(t).second)
            unknown.push_back(t);
    }
    if (unknown.empty())
        return;
    for (auto& [source, translation] : memory_->find(unknown, target_)) {
        used_.push_back(source);
        known_.emplace(source, std::move(translation));
    }
}

void MemoryClient::remember(const std::vector<std::string>& texts,
                            const std::vector<std::string>& translations)
{
    std::vector<std::pair<std::string, std::string>> answers;
    for (std::size_t i = 0; i < texts.size() && i < translations.size(); ++i) {
        // The first answer for a text wins; a repeat within the same call is already in known_.
        if (!text::is_blank(texts[i]) && !known_.contains(texts[i])) {
            // What the sink stored already is not stored again.
            if (!stored_.contains(texts[i]))
                answers.emplace_back(texts[i], translations[i]);
            known_.emplace(texts[i], translations[i]);
        }
    }
    memory_->store(answers, target_);
}

void MemoryClient::begin_file(const std::vector<std::string>& file_texts,
                              const translation_client::Answers& made)
{
    file_begun_ = true;
    // Must come before the loop, which reads what this puts into known_. The inner client then
    // gets the remembered translations together with those the caller already had.
    recall(file_texts);
    translation_client::Answers all = made;
    for (const auto& t : file_texts) {
        if (const auto it = known_.find(t); it != known_.end())
            all.emplace_back(t, it->second);
    }
    inner_->begin_file(file_texts, all);
}

void MemoryClient::prepare(const std::vector<std::string>& texts)
{
    // Covers callers that go straight to prepare; these texts then stand for the whole file.
    if (!file_begun_)
        begin_file(texts, {});
    recall(texts);
    std::vector<std::string> rest;
    for (const auto& t : texts) {
        if (!known_.contains(t))
            rest.push_back(t);
    }
    inner_->prepare(rest);
}

std::vector<std::string> MemoryClient::translate_batch(const std::vector<std::string>& texts)
{
    recall(texts);
    // Starting from the sources leaves blank texts as they are, in their places.
    std::vector<std::string> out = texts;
    std::vector<std::size_t> todo;
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (text::is_blank(texts[i]))
            continue;
        if (const auto it = known_.find(texts[i]); it != known_.end()) {
            out[i] = it->second;
        } else {
            todo.push_back(i);
            missing.push_back(texts[i]);
        }
    }
    if (missing.empty())
        return out;
    const std::vector<std::string> translated = inner_->translate_batch(missing);
    // Checked before remember, which pairs by position and would otherwise file translations under
    // the wrong sources.
    if (translated.size() != missing.size())
        throw translation_client::Error("the service answered " +
                                        std::to_string(translated.size()) + " translations for " +
                                        std::to_string(missing.size()) + " texts");
    remember(missing, translated);
    for (std::size_t i = 0; i < todo.size(); ++i)
        out[todo[i]] = translated[i];
    return out;
}

std::string MemoryClient::translate(const std::string& text)
{
    recall({text});
    if (const auto it = known_.find(text); it != known_.end())
        return it->second;
    std::string translated = inner_->translate(text);
    // A blank answer is returned but not remembered, so the same text is asked again next time.
    if (!text::is_blank(translated))
        remember({text}, {translated});
    return translated;
}

std::size_t MemoryClient::requests_for(const std::vector<std::string>& texts) const
{
    if (mode_ != MemoryMode::ReadWrite)
        return inner_->requests_for(texts);
    // Uses knows instead of recall, so an estimate changes neither known_ nor the list of used
    // entries.
    const std::vector<bool> known = memory_->knows(texts, target_);
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!known[i])
            rest.push_back(texts[i]);
    }
    return inner_->requests_for(rest);
}

translation_client::ClientFactory with_memory(translation_client::ClientFactory inner,
                                              std::shared_ptr<TranslationMemory> memory,
                                              MemoryMode mode, translation_client::EngineId engine,
                                              std::string model)
{
    return [inner = std::move(inner), memory = std::move(memory), mode, engine,
            model = std::move(model)](
               const std::string& source,
               const std::string& target) -> std::unique_ptr<translation_client::Client> {
        std::unique_ptr<translation_client::Client> client = inner(source, target);
        // Without a working memory the plain client is returned, and translation goes on without
        // recall.
        if (!client || !memory->working())
            return client;
        // A source language given rather than detected keys entries of its own:
        // "vi" and "vi<en".
        std::string key = translation_client::memory_target(engine, target, model);
        if (!source.empty() && source != "auto")
            key += "<" + source;
        return std::make_unique<MemoryClient>(std::move(client), memory, std::move(key), mode);
    };
}

translation_client::ClientFactory
counting_with_memory(translation_client::ClientFactory inner,
                     const std::optional<std::filesystem::path>& memory_file,
                     translation_client::EngineId engine, const std::string& model,
                     std::string* warning)
{
    if (!memory_file)
        return inner;
    auto remembered = TranslationMemory::open_read_only(*memory_file, warning);
    // ReadWrite is needed although the file is opened read-only: in any other mode requests_for
    // would count remembered texts as well.
    return with_memory(std::move(inner), std::move(remembered), MemoryMode::ReadWrite, engine,
                       model);
}

} // namespace memory
