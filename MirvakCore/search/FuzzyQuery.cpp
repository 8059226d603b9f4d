/*
 * Folds a query with the same appendFoldedUnits that prepares candidate texts, so that both sides
 * compare unit by unit.
 */
#include "MirvakCore/search/FuzzyQuery.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/search/FuzzyText.h"

namespace mirvak {

FuzzyQuery::FuzzyQuery(std::string query) : text(std::move(query)) {
    const std::string_view view = text;
    const auto boundaries = characterBoundaries(view);
    // Written as `k + 1 <` because `size() - 1` would wrap on an empty list.
    for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
        const std::string_view character = view.substr(boundaries[k], boundaries[k + 1] - boundaries[k]);
        if (!fuzzy::isWhitespaceCharacter(character)) {
            fuzzy::appendFoldedUnits(character, units);
        }
    }
}

} // namespace mirvak
