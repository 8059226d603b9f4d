// The Trash in the real window: a meeting moved there from the review's
// toolbar, found in the Trash screen through the accessibility bus and
// restored with its row's "Restore", clicked as a person would.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class ArchiveTrashWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }
};

TEST_F(ArchiveTrashWindowTest, AMeetingMovedToTrashIsFoundThereAndRestored) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    const Archive archive(library());
    const char* titles[] = {"Quarterly budget review", "Design critique", "Hiring sync"};
    fs::path designFolder;
    for (int index = 0; index < 3; ++index) {
        Meeting meeting(titles[index], 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1'765'000'000.0 - index * 86'400.0};
        meeting.state = SessionState::finalized;
        const fs::path folder = archive.create(meeting);
        if (index == 1) {
            designFolder = folder;
        }
    }

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(located("list item", "Browse Meetings, 3", 30));

    // Opened for review, then moved to Trash from the toolbar.
    ASSERT_TRUE(click("list item", "Design critique"));
    ASSERT_TRUE(click("push button", "Move to Trash"));
    ASSERT_TRUE(located("list item", "Trash, 1", 30));
    EXPECT_FALSE(fs::exists(designFolder));
    EXPECT_TRUE(fs::exists(library() / ".trash"));

    ASSERT_TRUE(click("list item", "Trash, 1"));
    EXPECT_EQ(waitForWindow("Trash").size(), 1u);
    ASSERT_TRUE(click("text", "Search Trash"));
    runTool("xdotool", {"type", "--delay", "20", "DESIGN"});
    ASSERT_TRUE(located("list item", "Design critique", 10));
    screenshot("desktop-trash-list.png");

    // The row's drawn "Restore" is a button inside the row.
    ASSERT_TRUE(click("push button", "Restore"));
    EXPECT_TRUE(located("list item", "Trash, 0", 30));
    EXPECT_FALSE(located("list item", "Design critique", 2)) << "the row leaves";
    EXPECT_TRUE(fs::exists(designFolder / "manifest.json")) << "the folder is back from the Trash";
    EXPECT_TRUE(located("list item", "Browse Meetings, 3", 10));
    screenshot("desktop-trash-restored.png");

    // Back in the timeline: each card's drawn frame and the footer under the
    // cards are found; so are the controls of the filters' popover while it
    // is open.
    ASSERT_TRUE(click("list item", "Browse Meetings, 3"));
    EXPECT_TRUE(located("image", "Audio recording: Design critique", 20));
    EXPECT_TRUE(located("label", "3 recordings*", 10));
    ASSERT_TRUE(click("push button", "Filters"));
    EXPECT_TRUE(located("*", "Filter recordings", 10));
    screenshot("desktop-archive-filters.png");
    runTool("xdotool", {"key", "Escape"});
    EXPECT_FALSE(located("*", "Filter recordings", 2)) << "the closed popover leaves the tree";
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
