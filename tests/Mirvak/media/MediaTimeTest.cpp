#include "Mirvak/media/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace mirvak {
namespace {

TEST(MediaTime, EqualRationalsCompareEqualAcrossTimescales) {
    EXPECT_EQ(MediaTime::make(1, 15), MediaTime::make(3200, 48000));
    EXPECT_LT(MediaTime::make(1, 15), MediaTime::make(3201, 48000));
    EXPECT_GT(MediaTime::make(1501, 15), MediaTime::make(100, 1));
}

TEST(MediaTime, ConsecutiveAudioBuffersMeetExactly) {
    // Buffers of 1/15 s at 48 kHz, appended 36 times, end where the 37th
    // starts: sums of doubles would drift, rational sums must not.
    MediaTime start = MediaTime::fromSeconds(100.2, 48000);
    MediaTime end = start;
    for (int i = 0; i < 36; ++i) {
        end = end + MediaTime::make(3200, 48000);
    }
    EXPECT_EQ(end, start + MediaTime::make(36, 15));
    EXPECT_EQ(end - start, MediaTime::make(12, 5));
}

TEST(MediaTime, MixedTimescalesUseTheirCommonMultiple) {
    MediaTime sum = MediaTime::make(1, 15) + MediaTime::make(1, 48000);
    EXPECT_EQ(sum.timescale, 48000);
    EXPECT_EQ(sum.value, 3201);
    MediaTime host = MediaTime::fromHostSeconds(100.0) + MediaTime::make(1, 15);
    // 15 × 10^9 does not fit: the finer timescale wins, rounded.
    EXPECT_EQ(host.timescale, MediaTime::hostTimescale);
    EXPECT_EQ(host.value, 100'066'666'667);
}

TEST(MediaTime, InvalidTimesPropagateAndStayUnordered) {
    MediaTime none = MediaTime::invalid();
    EXPECT_FALSE(none.isNumeric());
    EXPECT_FALSE(MediaTime::make(1, 0).isNumeric());
    EXPECT_TRUE(std::isnan(none.seconds()));
    EXPECT_FALSE((none + MediaTime::make(1, 1)).isNumeric());
    EXPECT_FALSE(none < MediaTime::make(1, 1));
    EXPECT_FALSE(none > MediaTime::make(1, 1));
    EXPECT_NE(none, MediaTime::make(0, 1));
    EXPECT_EQ(none, MediaTime::invalid());
    EXPECT_FALSE(MediaTime::fromSeconds(std::nan(""), 600).isNumeric());
    EXPECT_FALSE(MediaTime::fromSeconds(INFINITY, 600).isNumeric());
    EXPECT_FALSE(MediaTime::fromSeconds(1e300, 600).isNumeric());
}

TEST(MediaTime, OverflowGivesAnInvalidTime) {
    MediaTime big = MediaTime::make(std::numeric_limits<std::int64_t>::max(), 1);
    EXPECT_FALSE((big + MediaTime::make(1, 1)).isNumeric());
    EXPECT_FALSE(big.convertedTo(1000).isNumeric());
}

TEST(MediaTime, ConversionRoundsHalvesAwayFromZero) {
    EXPECT_EQ(MediaTime::make(1, 2).convertedTo(1).value, 1);
    EXPECT_EQ(MediaTime::make(-1, 2).convertedTo(1).value, -1);
    EXPECT_EQ(MediaTime::make(1, 3).convertedTo(60000).value, 20000);
    EXPECT_EQ(MediaTime::fromSeconds(2.8, 60000).value, 168000);
}

// Conversions across the timescales capture and playback use, near zero,
// around halves and near the 64-bit limits, match the exact rational
// result rounded half away from zero, or are invalid exactly when that
// result does not fit.
TEST(MediaTime, ConversionMatchesTheExactRoundedQuotient) {
    using Wide = __int128;
    const std::int32_t timescales[] = {1, 2, 3, 15, 600, 1000, 44100, 48000, 90000, MediaTime::hostTimescale};
    const std::int64_t values[] = {0, 1, -1, 2, -2, 7, -7, 1599, -1599, 3'600'000'000'001, -3'600'000'000'001,
                                   std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::max() / 48000,
                                   -(std::numeric_limits<std::int64_t>::max() / 600)};
    for (std::int32_t from : timescales) {
        for (std::int32_t to : timescales) {
            for (std::int64_t value : values) {
                SCOPED_TRACE(std::to_string(value) + "/" + std::to_string(from) + " → " + std::to_string(to));
                const Wide scaled = Wide(value) * to;
                Wide quotient = scaled / from;
                const Wide remainder = scaled % from;
                if ((remainder < 0 ? -remainder : remainder) * 2 >= from && remainder != 0) {
                    quotient += scaled < 0 ? -1 : 1;
                }
                const bool fits = quotient >= std::numeric_limits<std::int64_t>::min() &&
                                  quotient <= std::numeric_limits<std::int64_t>::max();
                const MediaTime converted = MediaTime::make(value, from).convertedTo(to);
                ASSERT_EQ(converted.isNumeric(), fits);
                if (fits) {
                    EXPECT_EQ(converted.value, static_cast<std::int64_t>(quotient));
                    EXPECT_EQ(converted.timescale, to);
                }
            }
        }
    }
}

TEST(MediaTime, MinimumPrefersTheValidTime) {
    EXPECT_EQ(minimum(MediaTime::make(2, 1), MediaTime::make(1, 1)), MediaTime::make(1, 1));
    EXPECT_EQ(minimum(MediaTime::invalid(), MediaTime::make(1, 1)), MediaTime::make(1, 1));
    EXPECT_EQ(minimum(MediaTime::make(3, 1), MediaTime::invalid()), MediaTime::make(3, 1));
}

} // namespace
} // namespace mirvak
