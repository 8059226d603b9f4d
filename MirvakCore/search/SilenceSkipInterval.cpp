/*
 * Joins overlapping or touching intervals into a sorted, disjoint list, and hashes an interval by
 * its two bounds.
 */
#include "MirvakCore/search/SilenceSkipInterval.h"

#include <algorithm>
#include <tuple>

namespace mirvak {

std::vector<SilenceSkipInterval> SilenceSkipInterval::merged(std::vector<SilenceSkipInterval> intervals) {
    std::sort(intervals.begin(), intervals.end(), [](const auto& a, const auto& b) {
        return std::tie(a.start, a.end) < std::tie(b.start, b.end);
    });
    std::vector<SilenceSkipInterval> result;
    result.reserve(intervals.size());
    for (const auto& interval : intervals) {
        // Sorting by start means only the last merged interval can meet the next one: [1, 3], [3,
        // 5], [8, 9] become [1, 5], [8, 9].
        if (!result.empty() && interval.start <= result.back().end) {
            // A nested interval must not shorten the one around it: [0, 10] followed by [2, 4]
            // keeps its end at 10.
            result.back().end = std::max(result.back().end, interval.end);
        } else {
            result.push_back(interval);
        }
    }
    return result;
}

} // namespace mirvak

std::size_t std::hash<mirvak::SilenceSkipInterval>::operator()(const mirvak::SilenceSkipInterval& interval) const noexcept {
    // Adding +0.0 turns −0.0 into +0.0 and leaves every other value alone.
    const std::size_t a = std::hash<double>{}(interval.start + 0.0);
    const std::size_t b = std::hash<double>{}(interval.end + 0.0);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}
