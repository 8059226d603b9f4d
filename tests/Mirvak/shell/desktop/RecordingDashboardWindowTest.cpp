// The recording dashboard in the real window: the sidebar's Dashboard over
// a library of nine finished meetings of the last four weeks, its figures
// found on the accessibility bus, a recent row and Show All clicked as a
// person would; two transcribed meetings summed up in the Speaking Habits
// card; and on an empty library, the empty state's New Recording.
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class RecordingDashboardWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }
    // Opens the library once, so that meetings can be put into it.
    void prepareLibrary() {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
};

TEST_F(RecordingDashboardWindowTest, NineMeetingsSummedUpAndOpenedFromTheDashboard) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    ASSERT_NO_FATAL_FAILURE(prepareLibrary());
    const Archive archive(library());
    const char* titles[] = {"Standup", "Planning", "Design review", "Hiring sync", "Retro",
                            "Budget", "Launch", "Customer call", "Demo"};
    std::vector<ArchiveEntry> rows;
    for (int index = 0; index < 9; ++index) {
        std::vector<Source> sources = {{"microphone", "Microphone", "microphone"}};
        Meeting meeting(titles[index], 10, sources, "microphone");
        meeting.startedAt = Date{Date::now().secondsSince1970 - index * 3 * 86'400.0 - 3600};
        meeting.state = SessionState::finalized;
        Segment segment;
        segment.id = "microphone-1";
        segment.sourceID = "microphone";
        segment.file = "microphone.m4a";
        segment.duration = 600 + 60 * index;
        segment.bytes = 3'000'000;
        meeting.segments.push_back(segment);
        const fs::path folder = archive.create(meeting);
        rows.emplace_back(folder, Archive::read(folder));
    }

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(click("list item", "Dashboard"));
    ASSERT_EQ(waitForWindow("Dashboard").size(), 1u);
    EXPECT_TRUE(located("frame", "Recordings, 9, 9 in the last 28 days", 30));
    EXPECT_TRUE(located("push button", "Show All", 5));
    screenshot("desktop-dashboard.png");

    // The second most recent row opens that meeting's review.
    ASSERT_TRUE(click("push button", DashboardRules::recentAccessibleName(rows[1])));
    EXPECT_EQ(waitForWindow("Planning").size(), 1u);
    screenshot("desktop-dashboard-opened-review.png");

    // Back to the dashboard; Show All lists the meetings.
    ASSERT_TRUE(click("list item", "Dashboard"));
    ASSERT_EQ(waitForWindow("Dashboard").size(), 1u);
    ASSERT_TRUE(click("push button", "Show All"));
    EXPECT_EQ(waitForWindow("Meetings").size(), 1u);
    EXPECT_TRUE(located("list item", "Browse Meetings, 9", 30));
    endWith(*application, SIGTERM);
}

// Two meetings of the last week with the microphone and the application's
// audio transcribed, the user speaking half of each.
TEST_F(RecordingDashboardWindowTest, TheSpeakingHabitsOfTheLastWeek) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    ASSERT_NO_FATAL_FAILURE(prepareLibrary());
    const Archive archive(library());
    for (int index = 0; index < 2; ++index) {
        Meeting meeting(index == 0 ? "Design review" : "Planning", 10,
                        {{"microphone", "Microphone", "microphone"}, {"audio", "Application audio", "audio"}},
                        "microphone");
        meeting.startedAt = Date{Date::now().secondsSince1970 - (index + 2) * 86'400.0};
        meeting.state = SessionState::finalized;
        const fs::path folder = archive.create(meeting);
        const std::string id = Archive::read(folder).id();
        TranscriptArtifacts::save(TranscriptDocument("mic-" + id, id, "microphone", "model", "en",
                                                     {{"m1", 0, 20, "Um, so, I think we ship the release on Monday, "
                                                                    "um, if the tests pass.",
                                                       std::nullopt, std::nullopt}}),
                                  folder);
        TranscriptArtifacts::save(TranscriptDocument("audio-" + id, id, "audio", "model", "en",
                                                     {{"a1", 20, 40, "Good, then Monday it is for everyone.",
                                                       std::string("Ana"), std::nullopt}}),
                                  folder);
    }

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(click("list item", "Dashboard"));
    ASSERT_EQ(waitForWindow("Dashboard").size(), 1u);
    EXPECT_TRUE(located("frame", "Your talk share 50%", 30));
    EXPECT_TRUE(located("frame", "Your pace *", 5));
    // Down to the last card with the wheel over the page, for the picture.
    ASSERT_TRUE(click("frame", "Recordings, 2, 2 in the last 28 days"));
    ChildProcess::Options scroll;
    scroll.executable = "xdotool";
    scroll.arguments = {"click", "--repeat", "12", "--delay", "30", "5"};
    EXPECT_TRUE(ChildProcess::run(scroll).status.succeeded());
    screenshot("desktop-dashboard-speaking-habits.png");
    endWith(*application, SIGTERM);
}

TEST_F(RecordingDashboardWindowTest, AnEmptyLibraryLeadsToANewRecording) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(click("list item", "Dashboard"));
    ASSERT_EQ(waitForWindow("Dashboard").size(), 1u);
    EXPECT_TRUE(located("label", "No Recordings Yet", 30));
    screenshot("desktop-dashboard-empty.png");
    ASSERT_TRUE(click("push button", "New Recording"));
    EXPECT_EQ(waitForWindow("New Recording").size(), 1u);
    screenshot("desktop-dashboard-new-recording.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
