/*
 * Runs a table of second counts through ClipTimecode::format and compares the exact clock text,
 * naming the failing row through a scoped trace.
 */
#include "MirvakCore/artifacts/ClipTimecode.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Columns: case name, seconds, clock text.
struct TimecodeCase {
    const char* name;
    double seconds;
    std::string text;
};

TEST(ClipTimecodeTest, WritesWholeSecondsAsAClock) {
    // The hours part appears from 3600 s on and then keeps growing: 100000 s is 27 h (97200), 46
    // min (2760) and 40 s. Negative and non-finite input gives 0:00.
    const std::vector<TimecodeCase> cases = {
        {"zero", 0, "0:00"},
        {"fractionDropped", 5.99, "0:05"},
        {"minuteAndSeconds", 75, "1:15"},
        {"justBelowAnHour", 3599.9, "59:59"},
        {"anHour", 3600, "1:00:00"},
        {"manyHours", 100000, "27:46:40"},
        {"sevenDays", 604800, "168:00:00"},
        {"noUpperLimit", 3.6e9, "1000000:00:00"},
        {"negative", -5, "0:00"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {"infinite", std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ClipTimecode::format(item.seconds), item.text);
    }
}

} // namespace
} // namespace mirvak
