#include "MirvakCore/explore/ExploreTrackerReport.h"

#include <algorithm>
#include <map>

namespace mirvak {

std::int64_t ExploreTrackerReport::mentionCount() const {
    std::int64_t count = 0;
    for (const MeetingHits& hits : meetings) {
        count += static_cast<std::int64_t>(hits.mentions.size());
    }
    return count;
}

std::optional<Date> ExploreTrackerReport::lastMentioned() const {
    if (meetings.empty()) {
        return std::nullopt;
    }
    return meetings.front().startedAt;
}

std::int64_t ExploreTrackerReport::newMeetings(std::optional<Date> since) const {
    if (!since) {
        return 0;
    }
    return std::count_if(meetings.begin(), meetings.end(),
                         [&](const MeetingHits& hits) { return hits.startedAt > *since; });
}

std::vector<ExploreTrackerReport::SpeakerCount> ExploreTrackerReport::bySpeaker() const {
    std::map<std::string, std::int64_t> counts;
    for (const MeetingHits& hits : meetings) {
        for (const ExploreMoment& moment : hits.mentions) {
            ++counts[moment.speaker.value_or("Others")];
        }
    }
    // The map visits labels in ascending order; the stable sort keeps it
    // among equal counts.
    std::vector<SpeakerCount> result;
    for (auto& [speaker, count] : counts) {
        result.push_back({speaker, count});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const SpeakerCount& a, const SpeakerCount& b) { return a.count > b.count; });
    return result;
}

} // namespace mirvak
