#include "MirvakCore/search/SilenceSkipTracker.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

void SilenceSkipTracker::setPlan(SilenceSkipPlan plan) {
    plan_ = std::move(plan);
    if (suppressed_ && previous_ && suppressed_->contains(*previous_)) {
        suppressed_ = plan_.interval(*previous_);
    } else {
        suppressed_.reset();
    }
}

bool SilenceSkipTracker::isNaturalProgression(double from, double to, double elapsed, double rate) {
    const double step = to - from;
    if (!std::isfinite(rate) || !(rate > 0)) {
        return std::fabs(step) <= 0.05;
    }
    const double e = std::isfinite(elapsed) && elapsed > 0 ? elapsed : 0;
    return step >= -0.02 && step <= std::max(e * rate * 1.5 + 0.3, 0.75);
}

std::optional<double> SilenceSkipTracker::observe(double time, double elapsed, double rate, bool canSkip) {
    if (!std::isfinite(time)) {
        previous_.reset();
        return std::nullopt;
    }
    const std::optional<double> old = previous_;
    previous_ = time;
    if (suppressed_ && !suppressed_->contains(time)) {
        suppressed_.reset();
    }
    const auto interval = plan_.interval(time);
    if (!interval || !old) {
        return std::nullopt;
    }
    if (!isNaturalProgression(*old, time, elapsed, rate)) {
        suppressed_ = interval;
        return std::nullopt;
    }
    if (!canSkip || !(rate > 0)) {
        return std::nullopt;
    }
    if (suppressed_ && *suppressed_ == *interval) {
        return std::nullopt;
    }
    if (interval->end - time >= minimumJump) {
        return interval->end;
    }
    return std::nullopt;
}

void SilenceSkipTracker::didSkip(double to) {
    if (std::isfinite(to)) {
        previous_ = to;
    } else {
        previous_.reset();
    }
}

void SilenceSkipTracker::reset() {
    previous_.reset();
    suppressed_.reset();
}

} // namespace mirvak
