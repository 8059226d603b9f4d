#pragma once

#include "MirvakCore/search/SilenceSkipPlan.h"

#include <optional>

namespace mirvak {

// Decides, at each periodic time observation of the player, whether to
// jump over the silence the playhead has just entered. It jumps only when
// playback reached the silence by playing on; when a seek (by the user or
// the program) lands inside a silent interval, that interval is left alone
// until the playhead leaves it. A plain value without a clock: the caller
// passes the elapsed real time. Observing does constant work plus one
// bisection over the plan and allocates nothing.
class SilenceSkipTracker {
public:
    static constexpr double minimumJump = 0.25; // a jump gaining less is not made

    explicit SilenceSkipTracker(SilenceSkipPlan plan) : plan_(std::move(plan)) {}

    const SilenceSkipPlan& plan() const { return plan_; }
    // Replaces the plan. A suppression stays (re-targeted to the new plan's
    // interval at the last observed time) only while the last time lies in
    // it; otherwise it ends.
    void setPlan(SilenceSkipPlan plan);

    const std::optional<double>& previous() const { return previous_; }
    const std::optional<SilenceSkipInterval>& suppressed() const { return suppressed_; }

    // The time to seek to, or nothing. `elapsed` is the real time since the
    // previous observation (0 for the first); `canSkip` says whether
    // skipping is on and the player ready. After seeking, report the jump
    // with didSkip so it is not taken for a seek.
    std::optional<double> observe(double time, double elapsed, double rate, bool canSkip);

    // Whether moving from `from` to `to` is what playback at `rate` does in
    // `elapsed` seconds (with slack for observation jitter).
    static bool isNaturalProgression(double from, double to, double elapsed, double rate);

    void didSkip(double to);
    void reset();

private:
    SilenceSkipPlan plan_;
    std::optional<double> previous_;
    std::optional<SilenceSkipInterval> suppressed_;
};

} // namespace mirvak
