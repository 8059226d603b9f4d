#include "MirvakCore/search/SilenceSkipPlan.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

double SilenceSkipPlan::skippedDuration() const {
    double total = 0;
    for (const auto& interval : intervals) {
        total += interval.end - interval.start;
    }
    return total;
}

std::optional<SilenceSkipInterval> SilenceSkipPlan::interval(double t) const {
    if (!std::isfinite(t) || intervals.empty()) {
        return std::nullopt;
    }
    const auto it = std::upper_bound(intervals.begin(), intervals.end(), t,
                                     [](double value, const SilenceSkipInterval& interval) { return value < interval.end; });
    if (it != intervals.end() && it->start <= t) {
        return *it;
    }
    return std::nullopt;
}

double SilenceSkipPlan::listeningDuration(double rate, bool skipping) const {
    const double r = std::isfinite(rate) && rate > 0 ? rate : 1.0;
    const double heard = skipping ? duration - skippedDuration() : duration;
    return std::max(heard, 0.0) / r;
}

double SilenceSkipPlan::timeSaved(double rate, bool skipping) const {
    return std::max(duration - listeningDuration(rate, skipping), 0.0);
}

} // namespace mirvak
