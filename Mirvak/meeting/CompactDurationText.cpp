#include "Mirvak/meeting/CompactDurationText.h"

#include "Mirvak/ui/DurationText.h"

#include <unicode/locid.h>
#include <unicode/measfmt.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace mirvak {

namespace {

// Past this many hours a count no longer fits the 64-bit integers ICU
// formats exactly; larger values (infinity among them) are written as it.
constexpr double largestHours = 9.0e18;

// Making a measure format costs far more than using one, and the panels
// write a duration per row: one format per locale and thread.
icu::MeasureFormat* narrowFormat(const std::string& locale) {
    thread_local std::map<std::string, std::unique_ptr<icu::MeasureFormat>> formats;
    auto found = formats.find(locale);
    if (found == formats.end()) {
        const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::MeasureFormat>(chosen, UMEASFMT_WIDTH_NARROW, status);
        if (U_FAILURE(status)) {
            format.reset();
        }
        found = formats.emplace(locale, std::move(format)).first;
    }
    return found->second.get();
}

DurationUnits unitsOf(double value) {
    const double rounded = std::isnan(value) ? 0 : std::round(value); // halves away from zero
    if (!(rounded > 0)) {
        return {};
    }
    if (rounded / 3600 >= largestHours) {
        return {static_cast<std::int64_t>(largestHours), 0, 0};
    }
    const auto whole = static_cast<std::int64_t>(rounded);
    DurationUnits units = DurationUnits::of(whole);
    // Two adjacent units at most, from the largest present.
    if (units.hours > 0) {
        units.seconds = 0;
    }
    return units;
}

std::string fallback(const DurationUnits& units) {
    std::string text;
    auto add = [&](std::int64_t value, const char* unit) {
        if (value > 0) {
            text += (text.empty() ? "" : " ") + std::to_string(value) + unit;
        }
    };
    add(units.hours, "h");
    add(units.minutes, "m");
    add(units.seconds, "s");
    return text.empty() ? "0s" : text;
}

} // namespace

std::string compactDurationText(double seconds, const std::string& locale) {
    const DurationUnits units = unitsOf(seconds);
    const icu::MeasureFormat* format = narrowFormat(locale);
    std::optional<std::string> text = format ? durationText(*format, units) : std::nullopt;
    return text ? *text : fallback(units);
}

} // namespace mirvak
