/*
 * Maps an activity name and its text to a meeting or search route, or to nothing when the name is
 * unknown or no id or query results.
 */
#include "Mirvak/search/DesktopSearchActivityRoute.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"

namespace mirvak {

std::optional<DesktopSearchActivityRoute> DesktopSearchActivityRoute::make(std::string_view activity, std::string_view text) {
    if (activity == itemActivity) {
        if (auto id = DesktopSearchRecordBuilder::meetingID(text)) {
            return DesktopSearchActivityRoute{Kind::meeting, std::move(*id)};
        }
        return std::nullopt;
    }
    if (activity == queryActivity) {
        std::string query = text::trimmed(text);
        if (query.empty()) {
            return std::nullopt;
        }
        const std::vector<std::size_t> boundaries = characterBoundaries(query);
        // With a limit of 3 and boundaries 0, 1, 3, 4, 5, the query is cut to 4 bytes, so no
        // character is split.
        if (boundaries.size() > maximumQueryCharacters + 1) {
            query.resize(boundaries[maximumQueryCharacters]);
        }
        return DesktopSearchActivityRoute{Kind::search, std::move(query)};
    }
    return std::nullopt;
}

} // namespace mirvak
