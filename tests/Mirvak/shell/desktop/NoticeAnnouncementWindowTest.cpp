// Notices in the real window reach a screen reader: a listener on the
// accessibility bus, registered for what screen readers speak without the
// focus moving there, hears the Trash's notice after Ctrl+Delete and
// the export's "Saved …" after a meeting's notes were saved, and the
// recording status panel's notices as a real recording starts and stops,
// each with its role and its text.
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "tests/Mirvak/shell/desktop/NotedLibraryFixture.h"
#include "tests/support/app/FakeMeetingWindow.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class NoticeAnnouncementWindowTest : public test::NotedLibraryFixture {
protected:
    // The listener, once its listeners are registered.
    std::unique_ptr<ChildProcess> startListener() {
        ChildProcess::Options options;
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-notices";
        options.arguments = {"Mirvak", "600"};
        options.environment = environment();
        options.standardOutput = ChildProcess::Stream::pipe;
        auto listener = std::make_unique<ChildProcess>(options);
        EXPECT_TRUE(heard(*listener, "listening"));
        return listener;
    }

    // Reads what the listener heard until a line begins with `line`; false
    // (with all that was heard) when nothing more came for 30 seconds.
    testing::AssertionResult heard(ChildProcess& listener, const std::string& line) {
        const int fd = listener.standardOutputDescriptor();
        for (;;) {
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string next = pending.substr(0, end);
                pending.erase(0, end + 1);
                everything += next + "\n";
                if (next.rfind(line, 0) == 0) {
                    return testing::AssertionSuccess();
                }
            }
            pollfd readable{fd, POLLIN, 0};
            char chunk[4096];
            const ssize_t count = ::poll(&readable, 1, 30'000) > 0 ? ::read(fd, chunk, sizeof chunk) : 0;
            if (count <= 0) {
                return testing::AssertionFailure() << "not heard: \"" << line << "\"; heard:\n"
                                                   << everything;
            }
            pending.append(chunk, static_cast<std::size_t>(count));
        }
    }

    std::string pending;
    std::string everything;
};

TEST_F(NoticeAnnouncementWindowTest, TheTrashAndTheExportNoticesAreHeard) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    addMeeting("Budget review", 1, {{"N1", 65, "Travel", "Travel budget approved."}});
    addMeeting("Hiring panel", 2, {});

    auto listener = startListener();
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(located("list item", "Browse Meetings, 2", 30));

    // The Meeting menu's Move to Trash (Ctrl+Delete) in the review tells
    // on the banner, which never takes the focus.
    ASSERT_TRUE(click("list item", "Hiring panel"));
    ASSERT_TRUE(located("push button", "Move to Trash", 30));
    runTool("xdotool", {"key", "ctrl+Delete"});
    EXPECT_TRUE(heard(*listener, "notification\t\u201CHiring panel\u201D was moved to Trash."));
    EXPECT_NE(everything.find("\t\u201CHiring panel\u201D was moved to Trash.\n"), std::string::npos) << everything;

    // The outcome of the export shows beside the button pressed, where the
    // focus stays.
    ASSERT_TRUE(click("list item", "Budget review"));
    ASSERT_TRUE(click("push button", "Export Meeting\u2026"));
    ASSERT_TRUE(click("push button", "Export\u2026"));
    ASSERT_TRUE(located("push button", "Save", 30));
    ASSERT_TRUE(click("push button", "Save"));
    // Heard as exactly its sentence: a title or a label the notice also
    // exposed would be spoken after the file name.
    EXPECT_TRUE(heard(*listener, "notification\tSaved "));
    EXPECT_NE(everything.find(" Budget review.md\n"), std::string::npos) << everything;
    screenshot("desktop-notice-saved.png");
    endWith(*application, SIGTERM);
}

// The status panel never takes the focus: a screen reader hears its
// notices only because they are told as they show.
TEST_F(NoticeAnnouncementWindowTest, TheStatusPanelsNoticesOfARealRecordingAreHeard) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    test::FakeMeetingWindow meeting(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(meeting.ready());
    const std::vector<std::string> window = waitForWindow("Zoom Meeting");
    ASSERT_EQ(window.size(), 1u);

    auto listener = startListener();
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);

    // Started from outside the window, as a shortcut or a launcher starts
    // it: the panel shows on the recorded window's screen.
    EXPECT_TRUE(intentAnswers({"start-recording", "--window", window.front(), "--microphone", "off"},
                              "Recording started"));
    EXPECT_TRUE(heard(*listener, "notification\tMirvak. Recording. Zoom Meeting"));
    ASSERT_EQ(waitForWindow("Mirvak \u2014 Recording").size(), 1u);
    screenshot("desktop-notice-recording.png");

    EXPECT_TRUE(intentAnswers({"stop-recording"}, "Recording stopped"));
    EXPECT_TRUE(heard(*listener, "notification\tMirvak. Recording stopped. Zoom Meeting"));
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
