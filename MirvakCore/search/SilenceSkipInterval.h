#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace mirvak {

// A stretch [start, end) of a meeting's playback timeline, in seconds.
// Silence skipping jumps over such stretches; speaker-only playback plans
// use the same merge.
struct SilenceSkipInterval {
    double start = 0;
    double end = 0;

    bool contains(double t) const { return start <= t && t < end; }

    // Sorted by start, then end, with overlapping and touching intervals
    // joined: the result is sorted, disjoint and no two intervals touch.
    static std::vector<SilenceSkipInterval> merged(std::vector<SilenceSkipInterval> intervals);

    friend bool operator==(const SilenceSkipInterval&, const SilenceSkipInterval&) = default;
};

} // namespace mirvak

template <>
struct std::hash<mirvak::SilenceSkipInterval> {
    // Feeds start, then end; +0 and −0 hash alike, as they compare equal.
    std::size_t operator()(const mirvak::SilenceSkipInterval& interval) const noexcept;
};
