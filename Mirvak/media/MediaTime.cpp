#include "Mirvak/media/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace mirvak {

namespace {

using Wide = __int128;

constexpr Wide int64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide int64Min = std::numeric_limits<std::int64_t>::min();

bool fits(Wide v) { return v >= int64Min && v <= int64Max; }

// value × to / from, rounded to nearest with halves away from zero.
Wide rescale(Wide value, Wide to, Wide from) {
    Wide scaled = value * to;
    Wide quotient = scaled / from;
    Wide remainder = scaled % from;
    if (remainder != 0) {
        Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
        if (twice >= from) {
            quotient += scaled < 0 ? -1 : 1;
        }
    }
    return quotient;
}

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
    Wide left = rescale(a.value, scale, a.timescale);
    Wide right = rescale(b.value, scale, b.timescale);
    Wide sum = sign > 0 ? left + right : left - right;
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
    Wide converted = rescale(value, newTimescale, timescale);
    if (!fits(converted)) {
        return invalid();
    }
    return MediaTime{static_cast<std::int64_t>(converted), newTimescale};
}

MediaTime operator+(MediaTime a, MediaTime b) { return combine(a, b, 1); }
MediaTime operator-(MediaTime a, MediaTime b) { return combine(a, b, -1); }

bool operator==(MediaTime a, MediaTime b) {
    if (!a.isNumeric() || !b.isNumeric()) {
        return a.isNumeric() == b.isNumeric();
    }
    return Wide(a.value) * b.timescale == Wide(b.value) * a.timescale;
}

std::partial_ordering operator<=>(MediaTime a, MediaTime b) {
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
    if (!a.isNumeric()) {
        return b;
    }
    if (!b.isNumeric()) {
        return a;
    }
    return b < a ? b : a;
}

} // namespace mirvak
