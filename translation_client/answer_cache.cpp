/*
 * Answers texts from a cache of translations and refusals and passes only the unknown ones to a
 * chunk translator. The lookup functions put the results back in the order asked; keep_results is
 * the step that records a chunk's answers and blank refusals in the cache. The two sides share one
 * rule: a result without a value must have its refusal in the cache by the time the chunk
 * translator returns. None of the functions takes a lock, so a cache used from several threads
 * needs its calls serialised by the caller.
 */
#include "translation_client/answer_cache.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/http/requests.h"

namespace translation_client {

std::vector<std::string>
translate_through_cache(const Texts& texts, AnswerCache& cache,
                        const std::function<std::vector<Texts>(const Texts&)>& pack,
                        const ChunkTranslator& translate_chunk)
{
    // Starting from a copy lets blank texts come back unchanged.
    std::vector<std::string> out = texts;
    std::vector<std::size_t> todo;
    Texts missing;
    // Points into the map. Elements of an unordered_map stay where they are when others are
    // inserted, so the pointer outlives the chunks sent below.
    const Refusal* refused = nullptr;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (text::is_blank(texts[i]))
            continue;
        if (const auto it = cache.answered.find(texts[i]); it != cache.answered.end()) {
            out[i] = it->second;
        } else if (const auto failed = cache.refused.find(texts[i]);
                   failed != cache.refused.end()) {
            refused = &failed->second;
        } else {
            todo.push_back(i);
            missing.push_back(texts[i]);
        }
    }
    std::size_t next = 0;
    for (const Texts& chunk : pack(missing)) {
        Results translated = translate_chunk(chunk);
        for (std::size_t i = 0; i < chunk.size(); ++i, ++next) {
            // The translator must return an entry for each text of the chunk. Where it has no
            // value, at() throws std::out_of_range unless the refusal was recorded.
            if (translated[i])
                out[todo[next]] = std::move(*translated[i]);
            else
                refused = &cache.refused.at(chunk[i]);
        }
    }
    // The others are answered; the one-by-one calls that follow take them without a request.
    if (refused != nullptr)
        throw TextNotTranslated(refused->why, refused->reason);
    return out;
}

std::string translate_one_through_cache(const std::string& text, AnswerCache& cache,
                                        const ChunkTranslator& translate_chunk)
{
    if (text::is_blank(text))
        return text;
    if (const auto it = cache.answered.find(text); it != cache.answered.end())
        return it->second;
    if (const auto it = cache.refused.find(text); it != cache.refused.end())
        throw TextNotTranslated(it->second.why, it->second.reason);
    Results translated = translate_chunk({text});
    // The same rule as for a batch: the reason is read from the cache, not from the result.
    if (!translated.front()) {
        const Refusal& refusal = cache.refused.at(text);
        throw TextNotTranslated(refusal.why, refusal.reason);
    }
    return std::move(*translated.front());
}

void keep_results(const Texts& chunk, Results& out, AnswerCache& cache,
                  const Client::AnswerSink& sink, const ChunkTranslator& again)
{
    std::vector<std::pair<std::string, std::string>> answers;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // An empty translation of a text is no answer: that text alone, once.
        if (again && out[i] && text::is_blank(*out[i]) && chunk.size() > 1)
            out[i] = again({chunk[i]}).front();
        // Tested again after the second try, so a text that came back blank twice is refused.
        // emplace keeps a refusal that is already there.
        if (out[i] && text::is_blank(*out[i])) {
            cache.refused.emplace(
                chunk[i], Refusal{"unexpected answer from the service: an empty translation",
                                  KeptReason::Misaligned});
            out[i].reset();
        }
        // emplace tells whether the text was new, so a text repeated in the chunk reaches `sink`
        // once and the first answer stays cached.
        if (out[i] && cache.answered.emplace(chunk[i], *out[i]).second)
            answers.emplace_back(chunk[i], *out[i]);
    }
    if (sink && !answers.empty())
        sink(answers);
}

std::optional<std::string> translate_in_pieces(const std::string& text, std::size_t max_chars,
                                               AnswerCache& cache,
                                               const ChunkTranslator& translate_piece)
{
    // The limit counts code points, not bytes.
    const std::size_t chars = text::code_point_count(text);
    if (chars > MAX_TEXT_CHARS) {
        cache.refused.emplace(text, Refusal{"the text is too long to translate (" +
                                                std::to_string(chars) + " characters; at most " +
                                                std::to_string(MAX_TEXT_CHARS) + ")",
                                            KeptReason::TooLong});
        return std::nullopt;
    }
    // Never sent whole: each piece within the limit, joined again as the pieces were.
    std::string out;
    for (const auto& piece : split_text(text, max_chars)) {
        if (text::is_blank(piece))
            continue;
        std::optional<std::string> translated = translate_piece({piece}).front();
        if (!translated || text::is_blank(*translated)) {
            // A piece missing would pass part of the text off as all of it.
            const auto why = cache.refused.find(piece);
            // The refusal is stored under the whole text, with the piece's own reason if it has
            // one, so the next request for the text fails from the cache. The conditional makes a
            // copy before the map is changed.
            cache.refused.emplace(
                text, why != cache.refused.end()
                          ? why->second
                          : Refusal{"unexpected answer from the service: an empty translation",
                                    KeptReason::Misaligned});
            return std::nullopt;
        }
        // Pieces are joined by one space unless the output already ends in a blank: "One." and
        // "Two." give "One. Two."
        if (!out.empty() && !text::is_blank(out.substr(out.size() - 1)))
            out += ' ';
        out += *translated;
    }
    return out;
}

} // namespace translation_client
