// The X server's client windows as detection matches them, against the
// test display and its window manager: process, application, a title in
// UTF-8 beyond ASCII and the frame; a minimised window is still listed (but
// not as shown) and a closed one is gone.
#include "Mirvak/platform/CaptureWindowList.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/platform/ListedWindow.h"
#include "tests/support/Eventually.h"
#include "tests/support/app/TestWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace mirvak::test {
namespace {

std::optional<CaptureWindowDescriptor> listed(const std::vector<CaptureWindowDescriptor>& windows, std::uint32_t id) {
    return listedWindow(windows, &CaptureWindowDescriptor::id, id);
}

TEST(CaptureWindowList, ListsShownMinimisedAndNoLongerClosedWindows) {
    TestWindow::Options first;
    first.width = 320;
    first.height = 200;
    first.frameRate = 5;
    first.titleStem = "Réunion ✓ d’équipe Ünïcode";
    TestWindow meeting(first);
    TestWindow::Options second = first;
    second.width = 240;
    second.height = 180;
    second.titleStem = "mirvak-other-window";
    TestWindow other(second);

    const auto windows = CaptureWindowList::all();
    const auto described = listed(windows, meeting.windowID());
    ASSERT_TRUE(described);
    EXPECT_EQ(described->processID, meeting.processID());
    EXPECT_EQ(described->bundleID, "ffplay");
    EXPECT_EQ(described->title, meeting.title());
    EXPECT_EQ(described->bounds.width, 320);
    EXPECT_EQ(described->bounds.height, 200);
    EXPECT_GE(described->bounds.x, 0);
    EXPECT_GE(described->bounds.y, 0);
    const auto another = listed(windows, other.windowID());
    ASSERT_TRUE(another);
    EXPECT_EQ(another->processID, other.processID());
    EXPECT_EQ(another->bounds.width, 240);
    EXPECT_EQ(another->bounds.height, 180);

    // Minimised: still a window a meeting may be recorded from, though not
    // one on screen.
    ChildProcess::Options minimise;
    minimise.executable = "xdotool";
    minimise.arguments = {"windowminimize", "--sync", std::to_string(other.windowID())};
    ASSERT_TRUE(ChildProcess::run(minimise).status.succeeded());
    EXPECT_TRUE(eventually([&] { return !listed(CaptureWindowList::onScreen(), other.windowID()); }));
    EXPECT_TRUE(listed(CaptureWindowList::all(), other.windowID()));
    EXPECT_TRUE(listed(CaptureWindowList::onScreen(), meeting.windowID()));

    const std::uint32_t closed = meeting.windowID();
    meeting.close();
    EXPECT_TRUE(eventually([&] { return !listed(CaptureWindowList::all(), closed); }));
    EXPECT_TRUE(listed(CaptureWindowList::all(), other.windowID()));
}

} // namespace
} // namespace mirvak::test
