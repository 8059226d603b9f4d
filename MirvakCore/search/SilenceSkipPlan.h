#pragma once

#include "MirvakCore/search/SilenceSkipInterval.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The silent stretches of one meeting that skip-silence may jump over, and
// what the review shows about them. `intervals` must be sorted by start and
// disjoint: the planner builds them so, and hand-made plans must keep it,
// because the lookup bisects.
struct SilenceSkipPlan {
    std::vector<SilenceSkipInterval> intervals;
    double duration = 0; // seconds of timeline the plan covers
    // Audio sources without a transcript, in the manifest's order, whose
    // recorded stretches were taken as speech.
    std::vector<std::string> untranscribedSourceIDs;
    bool hasTranscript = false;

    static SilenceSkipPlan empty() { return {}; }

    // Sum of the interval lengths, in list order.
    double skippedDuration() const;
    // The interval holding `t` (start ≤ t < end), by bisection; nothing for
    // a non-finite time.
    std::optional<SilenceSkipInterval> interval(double containing) const;
    // Real seconds the meeting takes to hear at `rate` (rate 1 when the
    // rate is not finite and positive), with or without the skips.
    double listeningDuration(double rate, bool skipping) const;
    // How much shorter than the plain duration that is; never negative.
    double timeSaved(double rate, bool skipping) const;

    friend bool operator==(const SilenceSkipPlan&, const SilenceSkipPlan&) = default;
};

} // namespace mirvak
