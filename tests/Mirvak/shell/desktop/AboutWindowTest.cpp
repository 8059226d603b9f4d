// "About Mirvak" from the application menu of the real window: the window
// names the version and build the build wrote beside the executable.
#include "MirvakCore/platform/AppBuildInfo.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class AboutWindowTest : public test::DesktopApplicationFixture {};

TEST_F(AboutWindowTest, TheMenuShowsTheVersionOfThisBuild) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    const AppBuildInfo built = AppBuildInfo::read(AppBuildInfo::fileURL(fs::path(MIRVAK_EXECUTABLE).parent_path()));
    ASSERT_NE(built.version, AppBuildInfo::unavailable);
    ASSERT_TRUE(built.date.has_value()) << "the build writes its date";

    auto application = startApplication();
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(click("menu item", "Mirvak"));
    ASSERT_TRUE(click("menu item", "About Mirvak"));
    ASSERT_EQ(waitForWindow("About Mirvak").size(), 1u);
    EXPECT_TRUE(located("label", "Version " + built.version + " (" + built.build + ")", 10));
    screenshot("desktop-about.png");
    // A second time raises the same window.
    ASSERT_TRUE(click("menu item", "Mirvak"));
    ASSERT_TRUE(click("menu item", "About Mirvak"));
    EXPECT_EQ(windowsNamed("About Mirvak").size(), 1u);
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
