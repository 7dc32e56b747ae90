#pragma once

#include "translation_client/client.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What every client does with its answers, whichever service it asks: each text is asked once,
// refused texts fail again without a request, a blank answer is no answer, and a text over the
// request limit goes in pieces.
namespace translation_client {

using Texts = std::vector<std::string>;
// One entry per text: its translation, or none when the service refused that text alone.
using Results = std::vector<std::optional<std::string>>;
using ChunkTranslator = std::function<Results(const Texts& chunk)>;

struct Refusal
{
    std::string why;
    KeptReason reason = KeptReason::Refused;
};

struct AnswerCache
{
    std::unordered_map<std::string, std::string> answered;
    std::unordered_map<std::string, Refusal> refused; // not sent again
};

// Client::translate_batch: blank texts as themselves, known ones from the cache, the rest in
// the chunks `pack` makes; throws TextNotTranslated with a refused text's reason after answering
// the others.
[[nodiscard]] std::vector<std::string>
translate_through_cache(const Texts& texts, AnswerCache& cache,
                        const std::function<std::vector<Texts>(const Texts&)>& pack,
                        const ChunkTranslator& translate_chunk);

// Client::translate, likewise for one text.
[[nodiscard]] std::string translate_one_through_cache(const std::string& text, AnswerCache& cache,
                                                      const ChunkTranslator& translate_chunk);

// A chunk's results kept: a blank translation refused (after `again` for each blank text of a
// chunk of several, when given), every answer remembered and the new ones handed to `sink`.
void keep_results(const Texts& chunk, Results& out, AnswerCache& cache,
                  const Client::AnswerSink& sink, const ChunkTranslator& again = {});

// A text over the request limit, in split_text's pieces of at most `max_chars`, each through
// `translate_piece` and joined again; none above MAX_TEXT_CHARS, and none with a piece missing.
[[nodiscard]] std::optional<std::string>
translate_in_pieces(const std::string& text, std::size_t max_chars, AnswerCache& cache,
                    const ChunkTranslator& translate_piece);

// Each half of `texts` through `fn`, the results joined: how a failure one text may explain is
// narrowed down.
template <typename Fn> Results in_halves(const Texts& texts, Fn&& fn)
{
    const auto middle = texts.begin() + static_cast<std::ptrdiff_t>(texts.size() / 2);
    Results out = fn(Texts(texts.begin(), middle));
    Results second = fn(Texts(middle, texts.end()));
    out.insert(out.end(), std::make_move_iterator(second.begin()),
               std::make_move_iterator(second.end()));
    return out;
}

} // namespace translation_client
