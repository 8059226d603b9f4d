/*
 * Keeps a tracker's hits as utterance indexes into shared meetings and derives the rest on
 * request: moments, counts, speakers and dates. Each MeetingHits copies the meeting's id, title
 * and start, while moments and speakers are looked up through the shared pointer. lastMentioned
 * takes the front meeting, so it depends on the newest one being placed first.
 */
#include "MirvakCore/explore/ExploreTrackerReport.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace mirvak {

ExploreTrackerReport::MeetingHits
ExploreTrackerReport::MeetingHits::of(std::shared_ptr<const ExploreMeeting> meeting,
                                      std::vector<std::uint32_t> utterances) {
    MeetingHits hits;
    // The meeting must not be null, as it is read at once. These reads come before the move below,
    // which leaves the parameter empty.
    hits.meetingID = meeting->id;
    hits.title = meeting->displayTitle();
    hits.startedAt = meeting->startedAt;
    hits.meeting = std::move(meeting);
    hits.utterances = std::move(utterances);
    return hits;
}

ExploreMoment ExploreTrackerReport::MeetingHits::mention(std::size_t index) const {
    // The index counts hits, not utterances: with utterances {4, 9}, mention(1) reads the
    // meeting's utterance 9.
    return ExploreMoment::of(*meeting, title, meeting->utterances.at(utterances.at(index)));
}

std::vector<ExploreMoment> ExploreTrackerReport::MeetingHits::mentions() const {
    std::vector<ExploreMoment> result;
    result.reserve(utterances.size());
    for (std::size_t i = 0; i < utterances.size(); ++i) {
        result.push_back(mention(i));
    }
    return result;
}

// The reference points into the meeting, so it must not be used after the meeting is gone.
const std::string& ExploreTrackerReport::MeetingHits::speaker(std::size_t index) const {
    return meeting->utterances.at(utterances.at(index)).speaker;
}

bool ExploreTrackerReport::MeetingHits::operator==(const MeetingHits& other) const {
    if (meetingID != other.meetingID || title != other.title || startedAt != other.startedAt ||
        utterances.size() != other.utterances.size()) {
        return false;
    }
    // The same meeting object with the same indexes must give the same moments, so building them
    // is skipped. Otherwise two separately loaded copies can still be equal, moment by moment.
    if (meeting == other.meeting && utterances == other.utterances) {
        return true;
    }
    for (std::size_t i = 0; i < utterances.size(); ++i) {
        if (mention(i) != other.mention(i)) {
            return false;
        }
    }
    return true;
}

std::int64_t ExploreTrackerReport::mentionCount() const {
    std::int64_t count = 0;
    for (const MeetingHits& hits : meetings) {
        count += static_cast<std::int64_t>(hits.mentionCount());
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
    // Without a date no meeting counts as new, rather than every one.
    if (!since) {
        return 0;
    }
    return std::count_if(meetings.begin(), meetings.end(),
                         [&](const MeetingHits& hits) { return hits.startedAt > *since; });
}

std::vector<ExploreTrackerReport::SpeakerCount> ExploreTrackerReport::bySpeaker() const {
    // std::less<> lets find take a string_view, so a string is made only when a label is first
    // seen.
    std::map<std::string, std::int64_t, std::less<>> counts;
    for (const MeetingHits& hits : meetings) {
        for (std::size_t i = 0; i < hits.mentionCount(); ++i) {
            const std::string& speaker = hits.speaker(i);
            // Hits without a speaker share one label, together with any speaker actually named
            // "Others".
            const std::string_view label = speaker.empty() ? std::string_view("Others") : std::string_view(speaker);
            auto found = counts.find(label);
            if (found == counts.end()) {
                found = counts.emplace(std::string(label), 0).first;
            }
            ++found->second;
        }
    }
    // The map visits labels in ascending order; the stable sort keeps it
    // among equal counts.
    std::vector<SpeakerCount> result;
    for (auto& [speaker, count] : counts) {
        result.push_back({speaker, count});
    }
    // Counts A 2, B 5, C 2 come out as B, A, C.
    std::stable_sort(result.begin(), result.end(),
                     [](const SpeakerCount& a, const SpeakerCount& b) { return a.count > b.count; });
    return result;
}

} // namespace mirvak
