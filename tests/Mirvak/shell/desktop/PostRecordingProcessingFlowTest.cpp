// Processing one meeting on request in the real application: a meeting
// recorded by the capture worker with transcription off while the window
// speaks (flite), opened with xdg-open from its link; "Transcribe" is
// clicked where the accessibility bus shows it, the application's own
// processing worker transcribes it, and the panel moves on to say that
// summaries are off, whose "Processing settings…" opens the Processing
// tab. Each state is kept as a screenshot.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/app/CapturedMeeting.h"

#include <csignal>
#include <iostream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr const char* summariesOff =
    "Summaries are off. Turn on Summarize after transcription in Processing settings to create notes for this "
    "meeting.";

class PostRecordingProcessingFlowTest : public test::DesktopApplicationFixture {
protected:
    void SetUp() override {
        if (anotherRecorderRuns()) {
            GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
        }
        const fs::path root = home.path() / "Videos/Mirvak";
        {
            auto first = startApplication();
            ASSERT_TRUE(logShows(*first, "Library opened at " + root.string()));
            endWith(*first, SIGTERM);
        }
        const fs::path speech = home.path() / "speech.wav";
        bool spoken = false;
        runTool("flite",
                {"-voice", "slt", "-t",
                 "Good morning everyone. Let us review the budget for the next quarter. The marketing team needs two "
                 "new designers.",
                 "-o", speech.string()},
                &spoken);
        ASSERT_TRUE(spoken);
        test::MeetingSound sound;
        sound.soundFile = speech.string();
        // Long enough that transcribing it takes a few seconds, so that the
        // running state can be seen on the accessibility bus.
        sound.leastSeconds = 20;
        sound.title = "Weekly budget call";
        RecordingOptions options;
        options.video = true;
        options.applicationAudio = true;
        options.transcription = false;
        sound.options = options;
        folder = test::recordMeeting(root, sound);
        ASSERT_FALSE(Archive::read(folder).permitsTranscription());

        const fs::path applications = home.path() / ".local/share/applications";
        fs::create_directories(applications);
        fs::copy_file(fs::path(MIRVAK_BINARY_DIR) / "Mirvak/local.mirvak.Recorder.desktop",
                      applications / "local.mirvak.Recorder.desktop");
        bool registered = false;
        runTool("update-desktop-database", {applications.string()}, &registered);
        ASSERT_TRUE(registered);
        runTool("xdg-mime", {"default", "local.mirvak.Recorder.desktop", "x-scheme-handler/mirvak"}, &registered);
        ASSERT_TRUE(registered);
    }
    std::map<std::string, std::string> environment() const override {
        auto environment = DesktopApplicationFixture::environment();
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "BROWSER"}) {
            environment.erase(name);
        }
        return environment;
    }

    // The panel sits low in the review's column: scroll it into view as a
    // user would, with the wheel over the column.
    void scrollColumn(const std::string& window) const {
        // To the column's foot, where the processing panel stands below the
        // notes, the moments and the action items.
        runTool("xdotool", {"mousemove", "--window", window, "600", "600", "click", "--repeat", "80", "5"});
    }

    fs::path folder;
};

TEST_F(PostRecordingProcessingFlowTest, TranscribeFromThePanelRunsTheWorkerAndPointsToSummarySettings) {
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at"));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    bool opened = false;
    runTool("xdg-open", {"mirvak://meeting/" + Archive::read(folder).id()}, &opened);
    ASSERT_TRUE(opened);
    const auto windows = waitForWindow("Weekly budget call");
    ASSERT_EQ(windows.size(), 1u);
    runTool("xdotool", {"windowsize", "--sync", windows.front(), "1500", "1040"});

    ASSERT_TRUE(located("label",
                        "Transcription was off when this meeting was recorded. You can still transcribe its saved "
                        "audio.",
                        30));
    scrollColumn(windows.front());
    screenshot("post-recording-flow-offer.png");
    ASSERT_TRUE(click("push button", "Transcribe"));
    // The column may lay itself out again once the work starts; the panel
    // is brought back into view, as a user scrolls to follow it. A short
    // meeting may be transcribed before the running state is seen: the
    // stored transcript below shows that the worker ran.
    scrollColumn(windows.front());
    const bool seenRunning = located("label", "Transcribing this meeting…", 30);
    screenshot("post-recording-flow-running.png");
    if (!seenRunning) {
        std::cerr << "the transcription finished before its running state was seen\n";
    }

    // The worker publishes the transcript; with summaries off the panel
    // says so and links to the settings.
    ASSERT_TRUE(located("label", summariesOff, 180));
    // The transcript brought rows above the panel.
    scrollColumn(windows.front());
    screenshot("post-recording-flow-summaries-off.png");
    const Meeting stored = Archive::read(folder);
    ASSERT_TRUE(stored.postRecordingProcessing);
    EXPECT_FALSE(stored.postRecordingProcessing->summarySettingsFingerprint);
    EXPECT_FALSE(TranscriptArtifacts::revisionIDs(folder).empty());

    ASSERT_TRUE(click("push button", "Processing settings…"));
    ASSERT_EQ(waitForWindow("Settings").size(), 1u);
    EXPECT_TRUE(located("check box", "Transcribe finished recordings automatically", 30));
    screenshot("post-recording-flow-settings.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
