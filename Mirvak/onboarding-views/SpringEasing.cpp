#include "Mirvak/onboarding-views/SpringEasing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirvak {

double SpringEasing::value(double seconds) const {
    if (seconds <= 0) {
        return 0;
    }
    const double omega = 2 * std::numbers::pi / std::max(response, 1e-3);
    const double zeta = std::max(dampingFraction, 0.0);
    if (zeta >= 1.0) {
        // Critically damped (an overdamped request is treated the same: it
        // never overshoots and settles soonest).
        return 1.0 - std::exp(-omega * seconds) * (1.0 + omega * seconds);
    }
    const double decay = zeta * omega;
    const double damped = omega * std::sqrt(1.0 - zeta * zeta);
    return 1.0 - std::exp(-decay * seconds) *
                     (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

double SpringEasing::settlingDuration() const {
    const double omega = 2 * std::numbers::pi / std::max(response, 1e-3);
    const double decay = std::clamp(dampingFraction, 0.05, 1.0) * omega;
    // e^(-decay·t) below 0.001, with a little more for the critically damped
    // form's linear factor.
    return std::log(1000.0) / decay * (dampingFraction >= 1.0 ? 1.4 : 1.0);
}

} // namespace mirvak
