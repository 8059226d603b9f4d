// The archive sidebar in the real window: a library of three meetings and
// two collections, its rows found on the accessibility bus and clicked as a
// person would, the window title followed after each click.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class ArchiveSidebarWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }

    // Three finished meetings; "Design" holds two of them and a meeting
    // that is not in the library, "Hiring" none.
    void fillLibrary() {
        const Archive archive(library());
        std::vector<std::string> ids;
        const char* titles[] = {"Quarterly budget review", "Design critique", "Hiring sync"};
        for (int index = 0; index < 3; ++index) {
            Meeting meeting(titles[index], 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
            meeting.startedAt = Date{1'765'000'000.0 - index * 86'400.0};
            meeting.state = SessionState::finalized;
            archive.create(meeting);
            ids.push_back(meeting.id());
        }
        ArchiveCollections collections;
        collections.collections = {{"C-DESIGN", "Design", {ids[0], ids[1], "NOT-LISTED"}}, {"C-HIRING", "Hiring", {}}};
        collections.save(library());
    }
};

TEST_F(ArchiveSidebarWindowTest, ClickingRowsMovesTheWindowBetweenSections) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    // The first start prepares the library; the meetings go into it then.
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    fillLibrary();

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    // The counts arrive with the listing, off the GUI thread.
    ASSERT_TRUE(located("list item", "Browse Meetings, 3", 30));
    EXPECT_TRUE(located("list item", "Collections, 2", 5));
    EXPECT_TRUE(located("list item", "Design, 2", 5));
    EXPECT_TRUE(located("list item", "Hiring, 0", 5));
    screenshot("desktop-archive-sidebar.png");

    ASSERT_TRUE(click("list item", "Trash, 0"));
    EXPECT_EQ(waitForWindow("Trash").size(), 1u);
    ASSERT_TRUE(click("list item", "Collections, 2"));
    EXPECT_EQ(waitForWindow("Collections").size(), 1u);
    screenshot("desktop-archive-collections.png");
    ASSERT_TRUE(click("list item", "Design, 2"));
    EXPECT_EQ(waitForWindow("Design").size(), 1u);
    screenshot("desktop-archive-sidebar-collection.png");
    ASSERT_TRUE(click("list item", "Browse Meetings, 3"));
    EXPECT_EQ(waitForWindow("Meetings").size(), 1u);
    endWith(*application, SIGTERM);
}

// Twelve meetings and two collections: the search field is typed into and
// the browser's rows read back from the accessibility bus; a meeting added
// to a collection from the collection's header raises the sidebar's count.
TEST_F(ArchiveSidebarWindowTest, SearchingAndAddingMeetingsToACollection) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    const Archive archive(library());
    const char* titles[] = {"Quarterly budget review", "Design critique", "Hiring sync", "Weekly planning",
                            "Customer interview", "Roadmap retro", "Standup", "Marketing launch",
                            "Support escalation", "Board prep", "Budget follow-up", "Security review"};
    std::vector<std::string> ids;
    for (int index = 0; index < 12; ++index) {
        Meeting meeting(titles[index], 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1'765'000'000.0 - index * 86'400.0};
        meeting.state = SessionState::finalized;
        archive.create(meeting);
        ids.push_back(meeting.id());
    }
    ArchiveCollections collections;
    collections.collections = {{"C-DESIGN", "Design", {ids[1]}}, {"C-HIRING", "Hiring", {}}};
    collections.save(library());

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(located("list item", "Browse Meetings, 12", 30));
    // The timeline shows the newest meetings first; older ones are below
    // the fold, not showing.
    EXPECT_TRUE(located("list item", "Design critique", 5));

    ASSERT_TRUE(click("text", "Search titles, transcripts, or saved notes"));
    runTool("xdotool", {"type", "--delay", "20", "budget"});
    EXPECT_TRUE(located("list item", "Budget follow-up", 10));
    EXPECT_TRUE(located("list item", "Quarterly budget review", 5));
    EXPECT_FALSE(located("list item", "Security review", 2));
    screenshot("desktop-archive-browser-search.png");
    runTool("xdotool", {"key", "ctrl+a", "BackSpace"});
    EXPECT_TRUE(located("list item", "Design critique", 10));

    ASSERT_TRUE(click("list item", "Design, 1"));
    EXPECT_EQ(waitForWindow("Design").size(), 1u);
    ASSERT_TRUE(click("push button", "Add Meetings…"));
    ASSERT_TRUE(click("check box", "Hiring sync"));
    ASSERT_TRUE(click("push button", "Done"));
    EXPECT_TRUE(located("list item", "Design, 2", 10));
    EXPECT_TRUE(located("list item", "Hiring sync", 5));
    screenshot("desktop-archive-browser-collection.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
