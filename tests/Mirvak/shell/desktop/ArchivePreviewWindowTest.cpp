// Poster frames and descriptions in the real window: a library of meetings
// whose video segments ffmpeg made, shown as a timeline and as a grid,
// with the frames filling in off the GUI thread and pictures of each.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class ArchivePreviewWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }

    // A finished meeting of a window and a microphone whose one video
    // segment shows ffmpeg's `source`.
    void addRecordedMeeting(const std::string& title, const std::string& source, double startedAt) {
        Meeting meeting(title, 0,
                        {{"meeting_view", "Meeting window", "video"}, {"microphone", "Microphone", "microphone"}},
                        "microphone");
        meeting.startedAt = Date{startedAt};
        meeting.state = SessionState::finalized;
        Segment segment;
        segment.id = "S0";
        segment.sourceID = "meeting_view";
        segment.file = "segment-0.mov";
        segment.duration = 3;
        meeting.segments.push_back(segment);
        const fs::path folder = Archive(library()).create(meeting);
        ChildProcess::Options ffmpeg;
        ffmpeg.executable = "ffmpeg";
        ffmpeg.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                            source + (source.find('=') == std::string::npos ? "=" : ":") +
                                "duration=3:size=1280x720:rate=15",
                            "-c:v", "libx264", "-preset",
                            "ultrafast", "-pix_fmt", "yuv420p", (folder / "segment-0.mov").string()};
        ASSERT_TRUE(ChildProcess::run(ffmpeg).status.succeeded());
    }
};

TEST_F(ArchivePreviewWindowTest, FramesFillInOnTheTimelineAndTheGrid) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    const std::vector<std::pair<std::string, std::string>> meetings = {
        {"Quarterly budget review", "testsrc"},
        {"Design critique", "testsrc2"},
        {"Hiring sync", "smptebars"},
        {"Weekly planning", "rgbtestsrc"},
        {"Customer interview", "color=c=teal"},
        {"Roadmap retro", "color=c=purple"},
        {"Standup", "yuvtestsrc"},
        {"Marketing launch", "color=c=orange"},
    };
    for (std::size_t index = 0; index < meetings.size(); ++index) {
        addRecordedMeeting(meetings[index].first, meetings[index].second, 1'765'000'000.0 - index * 86'400.0);
    }

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(located("list item", "Browse Meetings, 8", 30));
    EXPECT_TRUE(located("list item", "Quarterly budget review", 10));
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the frames are decoded meanwhile
    screenshot("desktop-previews-timeline.png");

    // The view picker's segments are checkable buttons.
    std::string role;
    for (const char* candidate : {"toggle button", "check box", "push button"}) {
        if (role.empty() && located(candidate, "Grid", 3)) {
            role = candidate;
        }
    }
    ASSERT_FALSE(role.empty()) << "no Grid segment on the accessibility bus";
    ASSERT_TRUE(click(role, "Grid"));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    screenshot("desktop-previews-grid.png");
    // Scrolled with the wheel over the cards to the last row, whose cards
    // ask for their frames then.
    std::istringstream saved(runTool((fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator").string(),
                                     {"Mirvak", "push button", "Saved Searches", "10"}));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(saved >> x >> y >> width >> height);
    runTool("xdotool", {"mousemove", "--sync", std::to_string(x - 300), std::to_string(y + 250), "click", "--repeat",
                        "10", "5"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    screenshot("desktop-previews-grid-scrolled.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
