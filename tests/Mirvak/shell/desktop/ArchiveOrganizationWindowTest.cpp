// The archive's filters and saved searches in the real window: controls
// found on the accessibility bus and clicked or typed into as a person
// would, the organisation file read back after each step.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class ArchiveOrganizationWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }

    // Two meetings detected in Zoom calls and three recorded by hand.
    std::unique_ptr<ChildProcess> startOnLibrary() {
        {
            auto first = startApplication();
            EXPECT_TRUE(logShows(*first, "Library opened at " + library().string()));
            endWith(*first, SIGTERM);
        }
        const Archive archive(library());
        struct Row {
            const char* title;
            bool zoom;
        };
        const Row rows[] = {{"Quarterly budget review", true}, {"Design critique", false}, {"Hiring sync", true}, {"Budget follow-up", false}, {"Security review", false}};
        for (int index = 0; index < 5; ++index) {
            Meeting meeting(rows[index].title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
            meeting.startedAt = Date{1'765'000'000.0 - index * 86'400.0};
            meeting.state = SessionState::finalized;
            if (rows[index].zoom) {
                MeetingEvidence evidence;
                evidence.provider = MeetingProvider::zoom;
                meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
            }
            archive.create(meeting);
        }
        auto application = startApplication();
        EXPECT_TRUE(logShows(*application, "Library opened at " + library().string()));
        EXPECT_EQ(waitForWindow("Meetings").size(), 1u);
        EXPECT_TRUE(located("list item", "Browse Meetings, 5", 30));
        return application;
    }
    std::optional<nlohmann::json> organisation() const {
        std::ifstream in(library() / "archive-workspace.json");
        if (!in) {
            return std::nullopt;
        }
        std::stringstream text;
        text << in.rdbuf();
        return json::parse(text.str());
    }
};

TEST_F(ArchiveOrganizationWindowTest, ChoosingZoomInTheFiltersPopoverNarrowsTheList) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    auto application = startOnLibrary();
    ASSERT_TRUE(located("label", "5 meetings · Stored on this computer", 10));
    ASSERT_TRUE(click("push button", "Filters"));
    // The popover opens on the Provider picker ("All providers"); a popup
    // window is not in the accessibility tree, so the keys choose "Zoom",
    // two rows down, as a keyboard user would.
    runTool("xdotool", {"key", "--delay", "150", "Down", "Down"});
    EXPECT_TRUE(located("label", "2 meetings · Stored on this computer", 10));
    EXPECT_TRUE(located("push button", "Filters (1)", 5));
    screenshot("desktop-archive-filters-zoom.png");
    runTool("xdotool", {"key", "Escape"});
    EXPECT_FALSE(located("list item", "Design critique", 2));
    endWith(*application, SIGTERM);
}

TEST_F(ArchiveOrganizationWindowTest, ASavedSearchIsKeptAndBringsItsQueryBack) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    auto application = startOnLibrary();
    ASSERT_TRUE(click("text", "Search titles, transcripts, or saved notes"));
    runTool("xdotool", {"type", "--delay", "20", "budget"});
    ASSERT_TRUE(located("label", "2 meetings · Stored on this computer", 10));

    // The popover opens with "Save Current Search…" focused.
    ASSERT_TRUE(click("push button", "Saved Searches"));
    runTool("xdotool", {"sleep", "0.5", "key", "space"});
    ASSERT_TRUE(located("text", "Search name", 10));
    runTool("xdotool", {"type", "--delay", "20", "Budget talks"});
    screenshot("desktop-archive-save-search.png");
    runTool("xdotool", {"key", "Return"});
    for (int attempt = 0; attempt < 100 && !(organisation() && !(*organisation())["savedSearches"].empty());
         ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto stored = organisation();
    ASSERT_TRUE(stored);
    ASSERT_EQ((*stored)["savedSearches"].size(), 1u);
    EXPECT_EQ((*stored)["savedSearches"][0]["name"], "Budget talks");
    EXPECT_EQ((*stored)["savedSearches"][0]["query"], "budget");

    // Clear the search, then apply the saved one: the list narrows again.
    ASSERT_TRUE(click("text", "Search titles, transcripts, or saved notes"));
    runTool("xdotool", {"key", "ctrl+a", "BackSpace"});
    ASSERT_TRUE(located("label", "5 meetings · Stored on this computer", 10));
    ASSERT_TRUE(click("push button", "Saved Searches"));
    runTool("xdotool", {"sleep", "0.5", "key", "Tab", "space"}); // the row "Budget talks"
    EXPECT_TRUE(located("label", "2 meetings · Stored on this computer", 10));
    screenshot("desktop-archive-saved-search-applied.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
