#pragma once

namespace mirvak {

// The motion of a damped spring released from 0 towards 1, described as
// designers give it: the response (the period of the undamped spring, in
// seconds) and the damping fraction (1 settles without overshoot, below 1
// overshoots a little). Animations sample it by elapsed time.
struct SpringEasing {
    double response = 0.55;
    double dampingFraction = 0.825;

    // The position after `seconds` (0 at 0; may pass 1 before settling).
    double value(double seconds) const;
    // The time after which the position stays within 0.1 % of 1.
    double settlingDuration() const;
};

} // namespace mirvak
