#include "MirvakCore/artifacts/ClipTimecode.h"

#include <cmath>

#include <fmt/format.h>

namespace mirvak {

std::string ClipTimecode::format(double seconds) {
    const double whole = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds) : 0;
    // Kept in doubles: they hold every whole number a recording can reach
    // exactly, and a huge value cannot overflow an integer conversion.
    const double minutes = std::floor(std::fmod(whole, 3600) / 60);
    const double secondsOfMinute = std::fmod(whole, 60);
    if (whole < 3600) {
        return fmt::format("{:.0f}:{:02.0f}", minutes, secondsOfMinute);
    }
    return fmt::format("{:.0f}:{:02.0f}:{:02.0f}", std::floor(whole / 3600), minutes, secondsOfMinute);
}

} // namespace mirvak
