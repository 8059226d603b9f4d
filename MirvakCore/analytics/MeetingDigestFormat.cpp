#include "MirvakCore/analytics/MeetingDigestFormat.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace mirvak {

namespace {

constexpr double longestDuration = 315'576'000; // ten years of 365.25 days
constexpr std::string_view minusSign = "\u2212";

std::string meetingsOf(std::uint64_t count) {
    return count == 1 ? "1 meeting" : fmt::format("{} meetings", count);
}

std::uint64_t magnitude(std::int64_t value) {
    // Through unsigned arithmetic, so the most negative value has one too.
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

} // namespace

std::string MeetingDigestFormat::duration(double seconds) {
    double clamped = 0;
    if (std::isfinite(seconds) && seconds >= 0) {
        if (seconds > 0 && seconds < 30) {
            return "< 1 min";
        }
        clamped = std::min(seconds, longestDuration);
    }
    const auto minutes = static_cast<std::int64_t>(std::floor(clamped / 60 + 0.5));
    if (minutes >= 60) {
        return fmt::format("{} h {:02} min", minutes / 60, minutes % 60);
    }
    return fmt::format("{} min", minutes);
}

std::string MeetingDigestFormat::durationDelta(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) < 30) {
        return "no change";
    }
    return std::string(seconds > 0 ? "+" : minusSign) + duration(std::fabs(seconds));
}

std::string MeetingDigestFormat::countDelta(std::int64_t change) {
    if (change == 0) {
        return "no change";
    }
    return std::string(change > 0 ? "+" : minusSign) + meetingsOf(magnitude(change));
}

std::string MeetingDigestFormat::meetings(std::int64_t count) {
    return count == 1 ? "1 meeting" : fmt::format("{} meetings", count);
}

std::string MeetingDigestFormat::percent(double value, double total) {
    if (!(total > 0) || !std::isfinite(value)) {
        return "0%";
    }
    const double share = std::round(value / total * 100);
    // A share too large for a whole number (a value far beyond its total)
    // is written as the rounded number it is, not through an overflow.
    if (std::fabs(share) < 9.0e18) {
        return fmt::format("{}%", static_cast<std::int64_t>(share));
    }
    return std::isfinite(share) ? fmt::format("{:.0f}%", share) : "0%";
}

} // namespace mirvak
