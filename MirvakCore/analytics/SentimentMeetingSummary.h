#pragma once

#include "MirvakCore/analytics/SentimentDocument.h"

#include <cstddef>
#include <string>
#include <vector>

namespace mirvak {

// What the review screen shows of a meeting's sentiment: one overview over
// every analysed utterance of its documents (one per source), the speakers
// of every document kept apart per source, and at most `momentLimit`
// flagged moments in time order.
struct SentimentMeetingSummary {
    struct Moment {
        std::string transcriptID;
        std::string sourceID;
        std::string speaker; // empty when the speaker has no name
        UtteranceSentiment utterance;

        bool operator==(const Moment&) const = default;
        // transcriptID ":" utteranceID
        std::string id() const { return transcriptID + ":" + utterance.utteranceID; }
    };

    SentimentOverview overview;
    // Keys made unique per source: "<source id>|<speaker key>".
    std::vector<SpeakerSentiment> speakers;
    std::vector<Moment> moments;
    bool acousticAvailable = false;

    bool operator==(const SentimentMeetingSummary&) const = default;

    // With more flagged utterances than the limit, those with the highest
    // dominant score stay (the earlier of equal scores); the kept moments
    // are ordered by start, equal starts by id.
    SentimentMeetingSummary(const std::vector<SentimentDocument>& documents, std::size_t momentLimit);
};

} // namespace mirvak
