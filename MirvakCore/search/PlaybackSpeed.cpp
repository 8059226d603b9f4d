#include "MirvakCore/search/PlaybackSpeed.h"

#include <cmath>

#include <fmt/format.h>

namespace mirvak::PlaybackSpeed {

float nearest(float rate) {
    if (!std::isfinite(rate) || !(rate > 0)) {
        return normal;
    }
    float best = steps.front();
    for (float step : steps) {
        // Strictly closer only: a tie keeps the slower step found first.
        if (std::fabs(step - rate) < std::fabs(best - rate)) {
            best = step;
        }
    }
    return best;
}

float faster(float rate) {
    const float n = nearest(rate);
    for (float step : steps) {
        if (step > n) {
            return step;
        }
    }
    return steps.back();
}

float slower(float rate) {
    const float n = nearest(rate);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (*it < n) {
            return *it;
        }
    }
    return steps.front();
}

std::string label(float rate) {
    // fmt never uses the locale's decimal separator without the "L" flag.
    std::string text = fmt::format("{:.2f}", static_cast<double>(nearest(rate)));
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text + "\u00D7";
}

} // namespace mirvak::PlaybackSpeed
