#pragma once

#include <compare>
#include <cstdint>

namespace mirvak {

// A presentation time or a duration as a rational number of seconds,
// value / timescale. Capture clocks, encoders and the playback timeline
// all speak in such times. The arithmetic is exact: an audio buffer that
// starts where the previous one ended compares equal to that end, which
// sums of 1/48,000-second steps in floating point would not guarantee.
//
// A timescale of 0 or less marks an invalid time ("no time"). Every
// operation on an invalid time gives an invalid time; invalid times are
// unordered with respect to valid ones.
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;

    // Nanoseconds: the timescale capture sources use for host-clock times.
    static constexpr std::int32_t hostTimescale = 1'000'000'000;

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime make(std::int64_t value, std::int32_t timescale) {
        return timescale > 0 ? MediaTime{value, timescale} : MediaTime{};
    }
    // The nearest time of the given timescale; invalid when `seconds` is
    // not finite or does not fit.
    static MediaTime fromSeconds(double seconds, std::int32_t timescale);
    // A host-clock reading (hostUptime(), seconds) at nanosecond precision.
    static MediaTime fromHostSeconds(double seconds) { return fromSeconds(seconds, hostTimescale); }

    // Valid, hence finite: the only kind of numeric time this type knows.
    constexpr bool isNumeric() const { return timescale > 0; }
    // Seconds as a double; NaN for an invalid time.
    double seconds() const;
    // The nearest time of another timescale (halves away from zero);
    // invalid when either is invalid or the result does not fit.
    MediaTime convertedTo(std::int32_t timescale) const;

    // Sum and difference. With different timescales the result uses their
    // least common multiple when that fits, else the larger one (rounded).
    friend MediaTime operator+(MediaTime a, MediaTime b);
    friend MediaTime operator-(MediaTime a, MediaTime b);

    // Equal rational values (1/15 == 3200/48000); two invalid times are
    // equal to each other and to nothing else.
    friend bool operator==(MediaTime a, MediaTime b);
    friend std::partial_ordering operator<=>(MediaTime a, MediaTime b);
};

// The earlier of two valid times; the valid one when the other is invalid.
MediaTime minimum(MediaTime a, MediaTime b);

} // namespace mirvak
