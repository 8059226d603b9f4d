#pragma once

#include "MirvakCore/analytics/MeetingInsights.h"
#include "MirvakCore/analytics/MeetingInsightsInput.h"

namespace mirvak {

// The speaking statistics of one input, as a pure function: it reads no
// files, keeps no state and never fails. Utterances with a negative,
// non-finite or empty time span count for nothing, and so do malformed
// recorded intervals.
//
// Every utterance of a "you" track is the participant "You"; utterances of
// a track of the others are split by their speaker (id, else name), and
// those without one, or labelled as several speakers at once, pool into
// "Others". A passage interrupts when another track's speech still runs
// more than `interruptionOverlap` after it starts; a monologue goes on
// across pauses of up to `monologuePause` and over short replies that end
// within it; a pace needs `minimumPaceDuration` of talk.
class MeetingInsightsCalculator {
public:
    MeetingInsightsCalculator() = delete;

    static constexpr double interruptionOverlap = 0.5;
    static constexpr double monologuePause = 2.0;
    static constexpr double minimumPaceDuration = 10.0;

    static MeetingInsights calculate(const MeetingInsightsInput& input);
};

} // namespace mirvak
