/*
 * Adds, converts and compares rational times. Sums and differences go through combine, which first
 * brings both operands to one timescale and may round there; comparisons cross-multiply instead
 * and do not round. Results that do not fit 64 bits become an invalid time rather than a wrapped
 * one, so failure travels as a value that callers find with isNumeric.
 */
#include "Mirvak/media/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace mirvak {

namespace {

using Wide = __int128;

constexpr Wide int64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide int64Min = std::numeric_limits<std::int64_t>::min();

bool fits(Wide v) { return v >= int64Min && v <= int64Max; }

// value × to / from, rounded to nearest with halves away from zero; no
// value when the result does not fit in 64 bits (FFmpeg reports that as
// INT64_MIN).
std::optional<std::int64_t> rescale(std::int64_t value, std::int32_t to, std::int32_t from) {
    const std::int64_t scaled = av_rescale_rnd(value, to, from, AV_ROUND_NEAR_INF);
    if (scaled == std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return scaled;
}

// Both arguments must be positive. 30 and 48000 meet at 48000; 44100 and 1,000,000,000 would need
// 441,000,000,000, which exceeds 32 bits, so the larger scale is taken and the other operand gets
// rounded.
std::int32_t commonTimescale(std::int32_t a, std::int32_t b) {
    if (a == b) {
        return a;
    }
    std::int64_t lcm = std::lcm(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
    if (lcm <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(lcm);
    }
    return a > b ? a : b;
}

MediaTime combine(MediaTime a, MediaTime b, int sign) {
    if (!a.isNumeric() || !b.isNumeric()) {
        return MediaTime::invalid();
    }
    std::int32_t scale = commonTimescale(a.timescale, b.timescale);
    const std::optional<std::int64_t> left = rescale(a.value, scale, a.timescale);
    const std::optional<std::int64_t> right = rescale(b.value, scale, b.timescale);
    if (!left || !right) {
        return MediaTime::invalid();
    }
    // Two 64-bit values can sum past 64 bits, so the sum is checked before it is narrowed. 1/30 +
    // 1/48000 arrives here as 1600 + 1 and gives 1601/48000.
    const Wide sum = sign > 0 ? Wide(*left) + *right : Wide(*left) - *right;
    if (!fits(sum)) {
        return MediaTime::invalid();
    }
    return MediaTime{static_cast<std::int64_t>(sum), scale};
}

} // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    if (timescale <= 0 || !std::isfinite(seconds)) {
        return invalid();
    }
    // Half a second at timescale 48000 gives 24000. A finite input can still overflow to infinity
    // here, which the range check rejects.
    double scaled = std::round(seconds * static_cast<double>(timescale));
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(scaled > -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) {
        return invalid();
    }
    return MediaTime{static_cast<std::int64_t>(scaled), timescale};
}

double MediaTime::seconds() const {
    if (!isNumeric()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(value) / static_cast<double>(timescale);
}

MediaTime MediaTime::convertedTo(std::int32_t newTimescale) const {
    if (!isNumeric() || newTimescale <= 0) {
        return invalid();
    }
    if (newTimescale == timescale) {
        return *this;
    }
    // At timescale 1, 3/2 s becomes 2 and -3/2 s becomes -2.
    const std::optional<std::int64_t> converted = rescale(value, newTimescale, timescale);
    if (!converted) {
        return invalid();
    }
    return MediaTime{*converted, newTimescale};
}

MediaTime operator+(MediaTime a, MediaTime b) { return combine(a, b, 1); }
MediaTime operator-(MediaTime a, MediaTime b) { return combine(a, b, -1); }

bool operator==(MediaTime a, MediaTime b) {
    if (!a.isNumeric() || !b.isNumeric()) {
        return a.isNumeric() == b.isNumeric();
    }
    // 1/15 and 3200/48000 both give 48000 here. A 64-bit value times a 32-bit timescale fits in
    // 128 bits.
    return Wide(a.value) * b.timescale == Wide(b.value) * a.timescale;
}

std::partial_ordering operator<=>(MediaTime a, MediaTime b) {
    // Agrees with operator==: two invalid times are equivalent, while a valid and an invalid one
    // are unordered, so <, > and == are all false between them.
    if (!a.isNumeric() || !b.isNumeric()) {
        return a.isNumeric() == b.isNumeric() ? std::partial_ordering::equivalent
                                              : std::partial_ordering::unordered;
    }
    Wide left = Wide(a.value) * b.timescale;
    Wide right = Wide(b.value) * a.timescale;
    if (left < right) {
        return std::partial_ordering::less;
    }
    if (left > right) {
        return std::partial_ordering::greater;
    }
    return std::partial_ordering::equivalent;
}

MediaTime minimum(MediaTime a, MediaTime b) {
    // Invalid operands are sorted out first because < is false when one side is invalid, which
    // would make the result depend on argument order. Equal times give a.
    if (!a.isNumeric()) {
        return b;
    }
    if (!b.isNumeric()) {
        return a;
    }
    return b < a ? b : a;
}

} // namespace mirvak
