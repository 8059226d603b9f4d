/*
 * Checks what the desktop probe reports, first against the running X server and sound server, then
 * with one or the other put out of reach through an environment variable. The tests compare the
 * full probe() with the narrower yes-or-no question on the same subject, so that the two answers
 * cannot drift apart.
 */
#include "Mirvak/platform/DesktopAccess.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mirvak {
namespace {

// Against the test X server and sound server: the display offers
// Composite, the server answers, and its default input is the test
// microphone.
TEST(DesktopAccess, MeasuresTheDisplayAndTheSoundServer) {
    const DesktopAccess access = DesktopAccess::probe();
    EXPECT_TRUE(access.screenCapture);
    EXPECT_TRUE(access.soundServer);
    // Other microphones may be listed as well, so the test looks for its own instead of comparing
    // the whole list.
    EXPECT_TRUE(std::any_of(access.microphones.begin(), access.microphones.end(),
                            [](const MicrophoneDevice& device) { return device.id == "test_mic"; }));
    EXPECT_EQ(access.defaultMicrophoneID, "test_mic");
    EXPECT_TRUE(DesktopAccess::screenCaptureAvailable());
    EXPECT_TRUE(DesktopAccess::soundServerAnswers());
}

TEST(DesktopAccess, NoDisplayMeansNoScreenCapture) {
    test::ScopedEnvironment environment;
    environment.unset("DISPLAY");
    EXPECT_FALSE(DesktopAccess::probe().screenCapture);
    EXPECT_FALSE(DesktopAccess::screenCaptureAvailable());
}

TEST(DesktopAccess, NoSoundServerMeansNoMicrophones) {
    test::ScopedEnvironment environment;
    // The variable is set, not removed: without it the client library would look for a server at
    // its default place and could find the running one.
    environment.set("PULSE_SERVER", "unix:/nonexistent/mirvak-no-server");
    const DesktopAccess access = DesktopAccess::probe();
    EXPECT_FALSE(access.soundServer);
    EXPECT_TRUE(access.microphones.empty());
    EXPECT_EQ(access.defaultMicrophoneID, std::nullopt);
    EXPECT_FALSE(DesktopAccess::soundServerAnswers());
}

} // namespace
} // namespace mirvak
