#include "Mirvak/ui/SpringEasing.h"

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
    if (dampingFraction >= 1.0) {
        // e^(-ωt)(1 + ωt) below 0.001.
        return 9.24 / omega;
    }
    const double zeta = std::max(dampingFraction, 0.05);
    // The oscillation's envelope, 1/√(1 − ζ²) · e^(−ζωt), below 0.001.
    return std::log(1000.0 / std::sqrt(1.0 - zeta * zeta)) / (zeta * omega);
}

} // namespace mirvak
