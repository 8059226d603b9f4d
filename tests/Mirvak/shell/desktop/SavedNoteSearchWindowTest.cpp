// The saved-note search in the real window: a library of three finished
// meetings, two with notes about Lisbon; "lisbon" typed into the archive's
// search field with xdotool brings up the saved-note matches under the
// meetings, and a click on one opens that meeting's review with the note
// revealed. Each state leaves a screenshot.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "tests/Mirvak/shell/desktop/NotedLibraryFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class SavedNoteSearchWindowTest : public test::NotedLibraryFixture {};

TEST_F(SavedNoteSearchWindowTest, TypingFindsSavedNotesAndAClickOpensTheNote) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    // The first start prepares the library; the meetings go into it then.
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    addMeeting("Offsite planning", 1,
               {{"N1", 65, "Hotel", "We booked the Lisbon hotel for the whole team."},
                {"N2", 300, "Budget", "Travel budget approved."}});
    addMeeting("Travel sync", 3, {{"N3", 12, "", "Flights to Lisbon leave on Monday morning."}});
    addMeeting("Hiring loop", 5, {{"N4", 40, "Offer", "Send the offer on Friday."}});

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(located("list item", "Browse Meetings, 3", 30));

    ASSERT_TRUE(click("text", "Search titles, transcripts, or saved notes"));
    runTool("xdotool", {"type", "--delay", "20", "lisbon"});
    // After the search's pause the panel counts both notes; the newest
    // meeting's comes first.
    ASSERT_TRUE(located("label", "Saved notes (2)", 15));
    const std::string first = "Offsite planning, Hotel, at 1:05. We booked the Lisbon hotel for the whole team.";
    const std::string second = "Travel sync, Moment at 0:12, at 0:12. Flights to Lisbon leave on Monday morning.";
    EXPECT_TRUE(located("push button", first, 5));
    EXPECT_TRUE(located("push button", second, 5));
    EXPECT_FALSE(located("push button", "Hiring loop, Offer, at 0:40. Send the offer on Friday.", 1));
    screenshot("desktop-saved-note-search.png");

    // A query without saved notes says so in the panel.
    runTool("xdotool", {"key", "ctrl+a", "BackSpace"});
    runTool("xdotool", {"type", "--delay", "20", "zanzibar"});
    EXPECT_TRUE(located("label", "Saved notes (0)", 15));
    EXPECT_TRUE(located("label", "No saved notes match.", 5));
    screenshot("desktop-saved-note-search-none.png");
    runTool("xdotool", {"key", "ctrl+a", "BackSpace"});
    runTool("xdotool", {"type", "--delay", "20", "lisbon"});
    ASSERT_TRUE(located("label", "Saved notes (2)", 15));

    ASSERT_TRUE(click("push button", first));
    EXPECT_EQ(waitForWindow("Offsite planning").size(), 1u);
    // The review reveals the note clicked, marked as the one found.
    EXPECT_TRUE(located("label", "Found saved note", 15));
    EXPECT_TRUE(located("label", "We booked the Lisbon hotel for the whole team.", 5));
    screenshot("desktop-saved-note-opened.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
