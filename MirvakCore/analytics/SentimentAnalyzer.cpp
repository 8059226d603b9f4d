#include "MirvakCore/analytics/SentimentAnalyzer.h"

namespace mirvak {

SentimentOverview SentimentAnalyzer::overview(const std::vector<UtteranceSentiment>& utterances) {
    SentimentOverview overview;
    double weighted = 0;
    for (const UtteranceSentiment& utterance : utterances) {
        const double length = utterance.end - utterance.start;
        const double duration = length > 0 ? length : 0; // also for NaN
        overview.speakingSeconds += duration;
        weighted += utterance.valence * duration;
        if (utterance.flagged) {
            ++overview.flaggedMoments;
            if (const auto signal = utterance.signal()) {
                overview.flaggedCounts[*signal] += 1;
            }
        }
    }
    overview.valence = overview.speakingSeconds > 0 ? weighted / overview.speakingSeconds : 0;
    return overview;
}

} // namespace mirvak
