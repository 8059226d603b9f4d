// A duration's hours, minutes and seconds written by an ICU measure format:
// units of zero left out, zero seconds for nothing.
#include "Mirvak/ui/DurationText.h"

#include <unicode/locid.h>
#include <unicode/measfmt.h>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Hours are the largest unit and are not folded into days: 90061 is 25 × 3600 + 61, so 25 hours, 1
// minute and 1 second. 3725 is 3600 + 2 × 60 + 5. A negative count gives the same units as 0.
TEST(DurationTextTest, SplitsWholeSecondsIntoHoursMinutesAndSeconds) {
    // whole seconds, units
    const struct {
        std::int64_t seconds;
        DurationUnits units;
    } rows[] = {
        {-5, {0, 0, 0}},
        {0, {0, 0, 0}},
        {59, {0, 0, 59}},
        {3600, {1, 0, 0}},
        {3725, {1, 2, 5}},
        {90061, {25, 1, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(DurationUnits::of(row.seconds), row.units);
    }
}

TEST(DurationTextTest, WritesTheUnitsThatAreNotZeroInTheFormatsWidth) {
    // ICU calls take the status in and out and do nothing once it holds a failure, so the one
    // check after both constructors covers them both.
    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureFormat narrow(icu::Locale("en_US"), UMEASFMT_WIDTH_NARROW, status);
    const icu::MeasureFormat wide(icu::Locale("en_US"), UMEASFMT_WIDTH_WIDE, status);
    ASSERT_TRUE(U_SUCCESS(status));
    // format, units, text
    const struct {
        const char* name;
        // Only borrowed: narrow and wide have to outlive the rows.
        const icu::MeasureFormat& format;
        DurationUnits units;
        const char* text;
    } rows[] = {
        {"nothing", narrow, {0, 0, 0}, "0s"},
        {"all three", narrow, {1, 2, 5}, "1h 2m 5s"},
        {"zero minutes left out", narrow, {1, 0, 5}, "1h 5s"},
        {"hours alone", narrow, {3, 0, 0}, "3h"},
        {"wide", wide, {0, 1, 30}, "1 minute, 30 seconds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(durationText(row.format, row.units), row.text);
    }
}

} // namespace
} // namespace mirvak
