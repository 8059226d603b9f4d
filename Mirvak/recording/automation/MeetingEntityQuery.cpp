/*
 * Answers lookups by id, suggestions and text searches from the shared catalog service, each by
 * waiting for one meetings() call that carries the caller's stop token.
 */
#include "Mirvak/recording/automation/MeetingEntityQuery.h"

#include "Mirvak/recording/automation/MeetingAutomationCatalog.h"

#include <algorithm>

namespace mirvak {

MeetingEntityQuery::MeetingEntityQuery() : catalog_(meetingAutomationCatalog()) {}

// Fetches the whole list once and searches it for each id. The result follows the order of
// `identifiers`: unknown ids are left out, and an id given twice appears twice.
std::vector<MeetingEntity> MeetingEntityQuery::entitiesFor(const std::vector<std::string>& identifiers,
                                                           std::stop_token stop) const {
    const std::vector<MeetingEntity> all = catalog_.meetings("", std::nullopt, std::nullopt, std::move(stop)).get();
    std::vector<MeetingEntity> found;
    for (const std::string& identifier : identifiers) {
        const auto match = std::find_if(all.begin(), all.end(),
                                        [&](const MeetingEntity& entity) { return entity.id == identifier; });
        if (match != all.end()) {
            found.push_back(*match);
        }
    }
    return found;
}

std::vector<MeetingEntity> MeetingEntityQuery::suggestedEntities(std::stop_token stop) const {
    std::vector<MeetingEntity> all = catalog_.meetings("", std::nullopt, std::nullopt, std::move(stop)).get();
    // The test guards the iterator arithmetic, which would run past the end of a shorter list. The
    // first entries stay in the catalog's order.
    if (all.size() > suggestionLimit) {
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(suggestionLimit), all.end());
    }
    return all;
}

std::vector<MeetingEntity> MeetingEntityQuery::entitiesMatching(const std::string& matching, std::stop_token stop) const {
    return catalog_.meetings(matching, std::nullopt, std::nullopt, std::move(stop)).get();
}

} // namespace mirvak
