#pragma once

#include "MirvakCore/search/SilenceSkipInterval.h"

#include <optional>
#include <vector>

namespace mirvak {

// The times one speaker talks, for playing back only that speaker.
// Invariant, established by the constructor: every interval has a finite,
// non-negative start and a finite end after it; the intervals ascend and
// neither overlap nor touch.
class SpeakerPlaybackPlan {
public:
    SpeakerPlaybackPlan() = default;
    // Drops intervals with a non-finite or negative start, a non-finite end
    // or no length, then sorts and merges overlapping and touching ones.
    explicit SpeakerPlaybackPlan(std::vector<SilenceSkipInterval> intervals);

    const std::vector<SilenceSkipInterval>& intervals() const { return intervals_; }

    // The parts of this plan inside the given intervals (normalised first).
    SpeakerPlaybackPlan intersecting(std::vector<SilenceSkipInterval> intervals) const;

    // Where to play from at `time`: the start of the next passage, `time`
    // itself inside a passage, none after the last one, for an empty plan
    // or a time that is not finite.
    std::optional<double> target(double time) const;

    bool operator==(const SpeakerPlaybackPlan&) const = default;

private:
    std::vector<SilenceSkipInterval> intervals_;
};

} // namespace mirvak
