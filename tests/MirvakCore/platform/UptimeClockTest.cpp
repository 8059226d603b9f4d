#include "MirvakCore/platform/UptimeClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>

namespace mirvak {
namespace {

// Another process must read the same clock: the capture worker's media times
// are compared with the application's readings.
TEST(UptimeClock, AgreesWithAnotherProcess) {
    double before = hostUptime();
    FILE* pipe = popen("cat /proc/uptime", "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[128] = {};
    ASSERT_NE(fgets(buffer, sizeof buffer, pipe), nullptr);
    pclose(pipe);
    double after = hostUptime();
    double other = std::strtod(buffer, nullptr);
    // /proc/uptime is CLOCK_BOOTTIME with 10 ms resolution; it can only be
    // ahead of CLOCK_MONOTONIC (by suspended time), never behind.
    EXPECT_GE(other + 0.02, before);
    EXPECT_LE(before, after);
}

} // namespace
} // namespace mirvak
