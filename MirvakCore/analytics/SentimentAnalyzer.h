#pragma once

#include "MirvakCore/analytics/SentimentDocument.h"

#include <vector>

namespace mirvak {

// The sentiment reading of transcripts. So far only the aggregation that
// the meeting-level summary shares with it.
class SentimentAnalyzer {
public:
    SentimentAnalyzer() = delete;

    // Speaking seconds (each utterance's end − start, 0 when negative or not
    // a number), the duration-weighted mean valence (0 without speech), the
    // flagged utterances counted by their dominant signal and in all.
    static SentimentOverview overview(const std::vector<UtteranceSentiment>& utterances);
};

} // namespace mirvak
