/*
 * Turns a signed byte count into a short localised size. Zero and counts below a thousand are
 * answered directly; larger ones walk the unit table upwards to the first unit whose rounded value
 * stays below 1000, and ICU formats that value with its sign restored.
 */
#include "MirvakCore/platform/ByteCountText.h"

#include <unicode/numberformatter.h>

#include <array>
#include <cmath>
#include <string_view>

namespace mirvak {

namespace {

struct Unit {
    std::string_view name;
    double size;
    int fraction;
};

constexpr std::array<Unit, 6> units{{{"KB", 1e3, 0},
                                     {"MB", 1e6, 1},
                                     {"GB", 1e9, 2},
                                     {"TB", 1e12, 2},
                                     {"PB", 1e15, 2},
                                     {"EB", 1e18, 2}}};

// `fraction` is a maximum, so 12.0 reads as 12. If ICU fails, the value is written as a plain
// whole number.
std::string number(double value, int fraction) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
                                        .precision(icu::number::Precision::maxFraction(fraction))
                                        .formatDouble(value, status)
                                        .toString(status);
    std::string result;
    if (U_FAILURE(status)) {
        return std::to_string(static_cast<long long>(std::llround(value)));
    }
    text.toUTF8String(result);
    return result;
}

// Rounds halves away from zero before ICU, which defaults to half-even, sees the value: 1,250,000
// bytes give 1.3 MB, not 1.2.
double rounded(double value, int fraction) {
    const double scale = std::pow(10.0, fraction);
    return std::round(value * scale) / scale;
}

} // namespace

std::string ByteCountText::file(std::int64_t bytes) {
    if (bytes == 0) {
        return "Zero KB";
    }
    // Converting to double first keeps the smallest 64-bit value from overflowing.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const double sign = bytes < 0 ? -1.0 : 1.0;
    if (magnitude < 1000) {
        return number(sign * magnitude, 0) + (magnitude == 1 ? " byte" : " bytes");
    }
    for (std::size_t index = 0; index < units.size(); ++index) {
        const Unit& unit = units[index];
        // 999,950 bytes round to 1000 KB, so the loop moves on and returns 1 MB.
        const double value = rounded(magnitude / unit.size, unit.fraction);
        // A value that rounds to a thousand of this unit reads as one of
        // the next, as long as there is a next.
        if (value < 1000 || index + 1 == units.size()) {
            return number(sign * value, unit.fraction) + " " + std::string(unit.name);
        }
    }
    return {};
}

} // namespace mirvak
