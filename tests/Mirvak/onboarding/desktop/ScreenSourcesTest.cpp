// The screen source probe against the test X server's real windows.
#include "Mirvak/onboarding/ScreenSourceProbe.h"
#include "tests/support/MainQueue.h"
#include "tests/support/app/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace mirvak {
namespace {

using test::TestWindow;

TEST(ScreenSources, RealWindowsOfOtherProcessesAboveTheSizeLimitAreOffered) {
    TestWindow::Options large;
    large.width = 320;
    large.height = 200;
    large.frameRate = 5;
    TestWindow shown(large);
    // Copied from `large` so that the size is what differs: 100 wide against 320, though twice as
    // tall. Being high enough must not make up for being too narrow.
    TestWindow::Options narrow = large;
    narrow.width = 100;
    narrow.height = 400;
    TestWindow tooNarrow(narrow);

    test::MainQueue main;
    ScreenSourceProbe probe(main.post());
    std::optional<ScreenSourceProbe::Result> answer;
    probe.run([&](ScreenSourceProbe::Result result) { answer = std::move(result); });
    // Runs the queued work on this thread until the callback has filled `answer`; a runNext() that
    // returns false ends the test instead of looping forever.
    while (!answer) {
        ASSERT_TRUE(main.runNext());
    }
    // The result is a variant, and std::get would throw if it held the other outcome, so the test
    // stops here first.
    ASSERT_TRUE(std::holds_alternative<std::vector<WindowChoice>>(*answer));
    const auto& choices = std::get<std::vector<WindowChoice>>(*answer);
    const auto offered = [&](std::uint32_t id) {
        return std::any_of(choices.begin(), choices.end(), [&](const WindowChoice& c) { return c.id == id; });
    };
    EXPECT_TRUE(offered(shown.windowID()));
    EXPECT_FALSE(offered(tooNarrow.windowID()));
    const auto found = std::find_if(choices.begin(), choices.end(),
                                    [&](const WindowChoice& c) { return c.id == shown.windowID(); });
    // Has to stop the test, since the iterator is dereferenced below.
    ASSERT_NE(found, choices.end());
    EXPECT_EQ(found->title, shown.title());
    EXPECT_EQ(found->app, "ffplay");
}

} // namespace
} // namespace mirvak
