#pragma once

#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What one keyword tracker found in the corpus: the meetings that mention
// it with their moments, mentions per week, terms that come up around the
// mentions, and counts per term. All counts are counts of utterances.
struct ExploreTrackerReport {
    // The mentions of one meeting, kept light: a busy word is said in
    // hundreds of thousands of utterances, and only a few of them are ever
    // shown. A mention is the index of its utterance in `meeting`, the
    // meeting as the report read it; its moment is made when it is shown.
    // A corpus never changes a meeting it holds (a later build makes new
    // ones), so the moment is the one of the report's time.
    struct MeetingHits {
        std::string meetingID;
        std::string title;
        Date startedAt;
        std::shared_ptr<const ExploreMeeting> meeting;
        // The matching utterances of `meeting`, ascending.
        std::vector<std::uint32_t> utterances;

        // The hits of `utterances` of `meeting`, under its display title.
        static MeetingHits of(std::shared_ptr<const ExploreMeeting> meeting, std::vector<std::uint32_t> utterances);

        std::size_t mentionCount() const { return utterances.size(); }
        // The moment of mention `index` (below `mentionCount()`): its whole
        // utterance under `title`, from its start to the larger of its end
        // and start.
        ExploreMoment mention(std::size_t index) const;
        // Every mention's moment, in utterance order.
        std::vector<ExploreMoment> mentions() const;
        // The speaker label of mention `index`, without making its moment.
        const std::string& speaker(std::size_t index) const;

        // Equal ids, titles and starts and equal moments, whichever meeting
        // object they are read from.
        bool operator==(const MeetingHits& other) const;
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
    // Moments per speaker ("Others" for moments without a label), largest
    // count first, equal counts by label.
    std::vector<SpeakerCount> bySpeaker() const;

    bool operator==(const ExploreTrackerReport&) const = default;
};

} // namespace mirvak
