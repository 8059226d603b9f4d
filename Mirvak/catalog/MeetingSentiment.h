#pragma once

#include "MirvakCore/analytics/SentimentDocument.h"
#include "MirvakCore/analytics/SentimentMeetingSummary.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// A meeting's sentiment as the review screen shows it.
struct MeetingSentiment {
    // Revision id → utterance id → the flagged utterance's reading; only
    // revisions with at least one flagged utterance.
    std::map<std::string, std::map<std::string, UtteranceSentiment>> flagged;
    // Over the newest revision with a usable document of each non-video
    // source; none when no source has one.
    std::optional<SentimentMeetingSummary> summary;
    // One text per revision whose document could not be used, in order.
    std::vector<std::string> problems;

    bool operator==(const MeetingSentiment&) const = default;
};

} // namespace mirvak
