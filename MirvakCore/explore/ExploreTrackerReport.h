#pragma once

#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What one keyword tracker found in the corpus: the meetings that mention
// it with their moments, mentions per week, terms that come up around the
// mentions, and counts per term. All counts are counts of utterances.
struct ExploreTrackerReport {
    struct MeetingHits {
        std::string meetingID;
        std::string title;
        Date startedAt;
        // One moment per matching utterance, in utterance order.
        std::vector<ExploreMoment> mentions;
        bool operator==(const MeetingHits&) const = default;
    };

    struct TermCount {
        std::string term;
        std::int64_t count = 0;
        bool operator==(const TermCount&) const = default;
    };

    struct SpeakerCount {
        std::string speaker;
        std::int64_t count = 0;
        bool operator==(const SpeakerCount&) const = default;
    };

    ExploreTracker tracker;
    // In corpus order (newest first); only meetings with a mention.
    std::vector<MeetingHits> meetings;
    // The requested number of weeks, oldest first; the last entry is the
    // week holding `now`.
    std::vector<std::int64_t> weekly;
    // At most 8, in display form.
    std::vector<std::string> relatedTerms;
    // One pair per term of the tracker as stored, largest count first.
    std::vector<TermCount> byTerm;

    // The moments of all meetings.
    std::int64_t mentionCount() const;
    // The start of the newest meeting with a mention.
    std::optional<Date> lastMentioned() const;
    // Meetings that started strictly after `since`; 0 without a date.
    std::int64_t newMeetings(std::optional<Date> since) const;
    // Moments per speaker ("Others" for moments without one), largest count
    // first, equal counts by label.
    std::vector<SpeakerCount> bySpeaker() const;

    bool operator==(const ExploreTrackerReport&) const = default;
};

} // namespace mirvak
