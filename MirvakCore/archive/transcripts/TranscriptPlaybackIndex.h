#pragma once

#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Answers, for a playback time, which passage of a revision is playing and
// how many passages have started, in logarithmic time over up to 1,000,000
// passages: a binary search over the starts and a pruned descent of a
// binary tree holding the largest end below each node.
struct TranscriptPlaybackIndex {
    std::vector<std::string> passageIDs; // in list order
    std::vector<double> starts;          // same order, never decreasing
    // Entry leafCount + i is the end of passage i (minus infinity for leaves
    // without a passage); entry k in 1 ..< leafCount is the larger of
    // entries 2k and 2k + 1; entry 0 is unused.
    std::vector<double> maximumEnds;
    std::int64_t leafCount = 1; // smallest power of two ≥ the passage count

    // Throws CatalogError::invalid for more than 1,000,000 utterances or for
    // the first one with an empty or repeated id, a start that is negative,
    // not finite or below the previous start, an end that is not finite, not
    // after its start or beyond ten years. `checkCancellation` is called
    // once at the start, once per utterance and once per tree node; whatever
    // it throws is passed on.
    TranscriptPlaybackIndex(const std::vector<TranscriptUtterance>& utterances,
                            const std::function<void()>& checkCancellation);

    // Among the passages with start ≤ time < end, the one that started last
    // (the later in the list on equal starts). No value in a gap, for a
    // negative, infinite or NaN time, or without passages.
    std::optional<std::string> passageID(double time) const;

    // The number of passages whose start is at most `time`; 0 for an
    // infinite or NaN time.
    std::int64_t startedCount(double time) const;

private:
    std::optional<std::size_t> latestPlaying(std::size_t node, std::size_t low, std::size_t high,
                                             std::size_t lastStarted, double time) const;
};

} // namespace mirvak
