#pragma once

#include "MirvakCore/search/SemanticLanguage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Anything that turns a text into a unit-length vector in one of the
// semantic languages. Implementations are shared between threads: the
// search engine calls one from its executor while other code may hold it
// too, so each guards its own state.
class SentenceEmbedder {
public:
    virtual ~SentenceEmbedder() = default;

    // Names the exact model behind the vectors. Two embedders with equal
    // identities produce comparable vectors; the engine stores the identity
    // with every meeting index and rebuilds an index when it changes.
    virtual std::string identity() const = 0;
    // The languages this embedder can embed, in a fixed order.
    virtual std::vector<SemanticLanguage> availableLanguages() const = 0;
    // The vector of the text in the language, of Euclidean length 1, or no
    // value (an empty text, a language without a model, nothing to embed).
    virtual std::optional<std::vector<float>> embed(std::string_view text, SemanticLanguage language) const = 0;
};

} // namespace mirvak
