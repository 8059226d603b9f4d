/*
 * Maps an activity and its text to a meeting or a search, or to nothing for an unknown activity, a
 * text that yields no meeting id or a blank query.
 */
#include "Mirvak/search/SpotlightActivityRoute.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/SpotlightRecordBuilder.h"

namespace mirvak {

std::optional<SpotlightActivityRoute> SpotlightActivityRoute::make(std::string_view activity, std::string_view text) {
    if (activity == itemActivity) {
        if (auto id = SpotlightRecordBuilder::meetingID(text)) {
            return SpotlightActivityRoute{Kind::meeting, std::move(*id)};
        }
        return std::nullopt;
    }
    if (activity == queryActivity) {
        std::string query = text::trimmed(text);
        if (query.empty()) {
            return std::nullopt;
        }
        const std::vector<std::size_t> boundaries = characterBoundaries(query);
        // Counts n characters as n + 1 boundaries, both ends included. The entry at the limit is
        // the byte offset after the last kept character, so the cut never splits one.
        if (boundaries.size() > maximumQueryCharacters + 1) {
            query.resize(boundaries[maximumQueryCharacters]);
        }
        return SpotlightActivityRoute{Kind::search, std::move(query)};
    }
    return std::nullopt;
}

} // namespace mirvak
