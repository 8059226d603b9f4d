/*
 * Splits a count of seconds into units and has ICU join the non-zero ones into localized UTF-8
 * text. One status runs through the ICU calls, so a failure while building the measures is caught
 * before formatting.
 */
#include "Mirvak/ui/DurationText.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/unistr.h>

#include <vector>

namespace mirvak {

DurationUnits DurationUnits::of(std::int64_t wholeSeconds) {
    if (wholeSeconds <= 0) {
        return {};
    }
    // 3725 gives 3725 / 3600 = 1 hour, a remainder of 125 with 125 / 60 = 2 minutes, and 3725 % 60
    // = 5 seconds.
    return {wholeSeconds / 3600, wholeSeconds % 3600 / 60, wholeSeconds % 60};
}

std::optional<std::string> durationText(const icu::MeasureFormat& format, const DurationUnits& units) {
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    // A measure adopts its unit; a unit not used is deleted here.
    auto add = [&](std::int64_t value, icu::MeasureUnit* unit) {
        // Negative fields, possible in units not made by of(), are left out like zero ones.
        if (value > 0 && U_SUCCESS(status)) {
            measures.emplace_back(icu::Formattable(value), unit, status);
        } else {
            delete unit;
        }
    };
    add(units.hours, icu::MeasureUnit::createHour(status));
    add(units.minutes, icu::MeasureUnit::createMinute(status));
    add(units.seconds, icu::MeasureUnit::createSecond(status));
    // Without this, a zero duration would reach ICU as an empty list, with no number to write.
    if (measures.empty() && U_SUCCESS(status)) {
        measures.emplace_back(icu::Formattable(std::int64_t{0}), icu::MeasureUnit::createSecond(status), status);
    }
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<std::int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
