#include "MirvakCore/platform/Date.h"

#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

struct WrittenDate {
    double seconds;
    std::string text;
};

// Writing drops the fraction toward the earlier second, before 1970 too.
TEST(Date, WritesWholeSecondsInUtc) {
    const std::vector<WrittenDate> cases = {
        {0, "1970-01-01T00:00:00Z"},
        {1714555800, "2024-05-01T09:30:00Z"},
        {1714555800.999, "2024-05-01T09:30:00Z"},
        {1709633707.5, "2024-03-05T10:15:07Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {-86400.25, "1969-12-30T23:59:59Z"},
        {978307200, "2001-01-01T00:00:00Z"},
        {-62167219200, "0000-01-01T00:00:00Z"},
        {253402300799.9, "9999-12-31T23:59:59Z"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Date{seconds}.iso8601(), text) << seconds;
    }
}

TEST(Date, RefusesToWriteWhatCannotBeReadBack) {
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 253402300800.0, -62167219201.0, 1e300}) {
        EXPECT_THROW((void)Date{seconds}.iso8601(), Error) << seconds;
    }
}

struct ReadDate {
    std::string text;
    double seconds;
};

TEST(Date, ReadsUtcAndOffsets) {
    const std::vector<ReadDate> cases = {
        {"2024-05-01T09:30:00Z", 1714555800},
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1},
        {"2024-05-01T11:30:00+02:00", 1714555800},
        {"2024-05-01T04:00:00-05:30", 1714555800},
        {"2000-02-29T00:00:00Z", 951782400},
        {"0000-01-01T00:00:00Z", -62167219200},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(Date::parseISO8601(text).secondsSince1970, seconds) << text;
    }
}

TEST(Date, RefusesFractionsMissingZoneAndMalformedText) {
    for (const char* text : {
             "2024-05-01T09:30:00.5Z",     // fraction
             "2024-05-01T09:30:00.000Z",   // fraction, even when zero
             "2024-05-01T09:30:00",        // no zone
             "2024-05-01 09:30:00Z",       // space for T
             "2024-05-01t09:30:00Z",       // lower-case t
             "2024-05-01T09:30:00z",       // lower-case z
             "2024-05-01T09:30Z",          // no seconds
             "2024-5-01T09:30:00Z",        // one-digit month
             "2023-02-29T00:00:00Z",       // no such day
             "2024-13-01T00:00:00Z",       // no such month
             "2024-05-01T24:00:00Z",       // no such hour
             "2024-05-01T23:59:60Z",       // leap second
             "2024-05-01T09:30:00+0200",   // offset without colon
             "2024-05-01T09:30:00+02",     // offset without minutes
             "2024-05-01T09:30:00Z ",      // trailing text
             "+2024-05-01T09:30:00Z",      // sign before the year
             "",
         }) {
        EXPECT_FALSE(Date::tryParseISO8601(text).has_value()) << text;
        EXPECT_THROW(Date::parseISO8601(text), Error) << text;
    }
}

TEST(Date, WrittenTextReadsBackAsTheWholeSecond) {
    for (double seconds : {1714555800.75, -12345.5, 0.25, 4102444799.999}) {
        const Date read = Date::parseISO8601(Date{seconds}.iso8601());
        EXPECT_EQ(read.secondsSince1970, std::floor(seconds)) << seconds;
    }
}

// The second encoding counts from 2001-01-01T00:00:00Z.
TEST(Date, ReferenceSecondsCountFrom2001) {
    EXPECT_EQ(Date::fromReferenceSeconds(0).iso8601(), "2001-01-01T00:00:00Z");
    EXPECT_EQ(Date::parseISO8601("2024-05-01T09:30:00Z").referenceSeconds(), 736248600.0);
    EXPECT_EQ(Date::fromReferenceSeconds(-978307200.0).secondsSince1970, 0.0);
    const Date date{1714555800.125};
    EXPECT_EQ(Date::fromReferenceSeconds(date.referenceSeconds()), date);
}

TEST(Date, NowIsTheWallClock) {
    // Read around it with CLOCK_REALTIME itself: time() reads the coarse
    // clock, which can still name the last second a few milliseconds after
    // the wall clock has passed into the next.
    const auto wallClock = [] {
        timespec reading{};
        clock_gettime(CLOCK_REALTIME, &reading);
        return static_cast<double>(reading.tv_sec * 1'000'000'000LL + reading.tv_nsec) / 1e9;
    };
    const double before = wallClock();
    const double now = Date::now().secondsSince1970;
    const double after = wallClock();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(Date, Compares) {
    EXPECT_LT(Date{1}, Date{2});
    EXPECT_EQ(Date{3.5}, Date{3.5});
    EXPECT_NE(Date{3.5}, Date{3});
}

} // namespace
} // namespace mirvak
