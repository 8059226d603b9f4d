#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace mirvak {
namespace {

// Another process must read the same clock: the capture worker's media times
// are compared with the application's readings.
TEST(UptimeClock, AgreesWithAnotherProcess) {
    double before = hostUptime();
    ChildProcess::Options options;
    options.executable = "cat";
    options.arguments = {"/proc/uptime"};
    ChildProcess::Output output = ChildProcess::run(options);
    ASSERT_TRUE(output.status.succeeded());
    double after = hostUptime();
    double other = std::strtod(output.standardOutput.c_str(), nullptr);
    // /proc/uptime is CLOCK_BOOTTIME with 10 ms resolution; it can only be
    // ahead of CLOCK_MONOTONIC (by suspended time), never behind.
    EXPECT_GE(other + 0.02, before);
    EXPECT_LE(before, after);
}

} // namespace
} // namespace mirvak
