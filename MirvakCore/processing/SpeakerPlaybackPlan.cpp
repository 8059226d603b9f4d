/*
 * Keeps a clean, ascending list of passages and answers questions on it in order. Both the
 * intersection and the lookup of a playback position rely on the constructor's normalising, so
 * each new list of intervals goes through it.
 */
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

SpeakerPlaybackPlan::SpeakerPlaybackPlan(std::vector<SilenceSkipInterval> intervals) {
    std::erase_if(intervals, [](const SilenceSkipInterval& interval) {
        return !std::isfinite(interval.start) || interval.start < 0 || !std::isfinite(interval.end) ||
               !(interval.start < interval.end);
    });
    intervals_ = SilenceSkipInterval::merged(std::move(intervals));
}

SpeakerPlaybackPlan SpeakerPlaybackPlan::intersecting(std::vector<SilenceSkipInterval> intervals) const {
    const SpeakerPlaybackPlan given(std::move(intervals));
    const auto& other = given.intervals_;
    std::vector<SilenceSkipInterval> pieces;
    std::size_t cursor = 0;
    for (const auto& [a, b] : intervals_) {
        // What ends at or before `a` cannot meet this passage or a later one, so it is left behind
        // for good.
        while (cursor < other.size() && other[cursor].end <= a) {
            ++cursor;
        }
        if (cursor == other.size()) {
            break;
        }
        // Walks ahead with `i` and leaves the cursor, since one interval may reach into the next
        // passage: 0–4 and 6–10 cut by 3–7 give 3–4 and 6–7.
        for (std::size_t i = cursor; i < other.size() && other[i].start < b; ++i) {
            pieces.push_back({std::max(a, other[i].start), std::min(other[i].end, b)});
        }
    }
    return SpeakerPlaybackPlan(std::move(pieces));
}

std::optional<double> SpeakerPlaybackPlan::target(double time) const {
    if (!std::isfinite(time) || intervals_.empty()) {
        return std::nullopt;
    }
    // Finds the first passage ending after `time`; an end belongs to what follows. With 2–5 and
    // 8–9, time 1 gives 2, 3 stays 3, 5 gives 8, and 9 gives none.
    const auto next = std::upper_bound(intervals_.begin(), intervals_.end(), time,
                                       [](double t, const SilenceSkipInterval& interval) { return t < interval.end; });
    if (next == intervals_.end()) {
        return std::nullopt;
    }
    return time <= next->start ? next->start : time;
}

} // namespace mirvak
