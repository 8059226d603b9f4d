/*
 * Turns durations and byte counts into localized text with ICU. Each function chooses a unit and a
 * precision, and format does the conversion to UTF-8; a count of zero bypasses ICU.
 */
#include "Mirvak/recording/MeasurementText.h"

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <cmath>

namespace mirvak {

namespace {

// One status runs through both ICU calls, and ICU functions do nothing once it holds a failure. A
// failure in either therefore yields an empty string.
std::string format(const icu::number::LocalizedNumberFormatter& formatter, double value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    std::string result;
    if (U_SUCCESS(status)) {
        text.toUTF8String(result);
    }
    return result;
}

} // namespace

std::string MeasurementText::seconds(double value) {
    // Built on a thread's first call and reused there, so it keeps the default locale of that
    // moment.
    static thread_local const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
            .unit(icu::MeasureUnit::getSecond())
            .unitWidth(UNUM_UNIT_WIDTH_SHORT)
            .precision(icu::number::Precision::fixedFraction(1));
    // NaN and infinities are written as zero seconds.
    return format(formatter, std::isfinite(value) ? value : 0);
}

std::string MeasurementText::byteCount(std::int64_t bytes) {
    if (bytes == 0) {
        return "Zero bytes";
    }
    // Units of 1000, as file managers count; bytes and kilobytes whole,
    // megabytes with one decimal, larger units with two.
    struct Step {
        icu::MeasureUnit unit;
        double size;
        int fraction;
    };
    static thread_local const Step steps[] = {
        {icu::MeasureUnit::getTerabyte(), 1e12, 2},
        {icu::MeasureUnit::getGigabyte(), 1e9, 2},
        {icu::MeasureUnit::getMegabyte(), 1e6, 1},
        {icu::MeasureUnit::getKilobyte(), 1e3, 0},
        {icu::MeasureUnit::getByte(), 1, 0},
    };
    const double value = static_cast<double>(bytes);
    // Runs from the largest unit down and takes the first that fits: 12,345,678 is below 1e12 and
    // 1e9 but not 1e6, so 12.345678 is written with at most one decimal, "12.3 MB" in English.
    // fabs gives negative counts the same units, and the byte step accepts whatever is left.
    for (const Step& step : steps) {
        if (std::fabs(value) >= step.size || step.size == 1) {
            const bool isByte = step.size == 1;
            const auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
                                       .unit(step.unit)
                                       .unitWidth(isByte ? UNUM_UNIT_WIDTH_FULL_NAME : UNUM_UNIT_WIDTH_SHORT)
                                       .precision(icu::number::Precision::maxFraction(step.fraction));
            return format(formatter, value / step.size);
        }
    }
    return {};
}

} // namespace mirvak
