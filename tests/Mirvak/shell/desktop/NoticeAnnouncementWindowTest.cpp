// Notices in the real window reach a screen reader: a listener on the
// accessibility bus, registered for what screen readers speak without the
// focus moving there, hears the Trash's notice after Ctrl+Delete and
// the export's "Saved …" after a meeting's notes were saved, and the
// recording status panel's notices as a real recording starts and stops,
// each with its role and its text. A listener that hears as Orca does,
// which drops such notices when they come amid a flood of other events,
// hears them at each of ten starts and stops, and the events the window
// sends in the seconds after each stay few.
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "tests/Mirvak/shell/desktop/NotedLibraryFixture.h"
#include "tests/support/app/BusListener.h"
#include "tests/support/app/FakeMeetingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// One event the listener received: when (monotonic milliseconds), its
// type and its node's role ("gone" for a node already destroyed).
struct HeardEvent {
    double at = 0;
    std::string type;
    std::string role;
};

class NoticeAnnouncementWindowTest : public test::NotedLibraryFixture {
protected:
    // The listener, once its listeners are registered; `asOrca`: the one
    // that hears only what Orca would speak and tells every event.
    std::unique_ptr<test::BusListener> startListener(bool asOrca = false) {
        std::vector<std::string> arguments = {"Mirvak", "1200"};
        if (asOrca) {
            arguments.insert(arguments.begin(), "--as-orca");
        }
        auto listener = std::make_unique<test::BusListener>("atspi-notices", arguments, environment());
        EXPECT_TRUE(heard(*listener, "listening"));
        return listener;
    }

    // Reads what the listener heard until a line begins with `line`; false
    // (with all that was heard, but its events) when nothing more came
    // for 30 seconds, or when the line came as one that Orca would not
    // have spoken.
    testing::AssertionResult heard(test::BusListener& listener, const std::string& line) {
        const std::string dropped = "unheard\t" + line;
        for (;;) {
            while (const std::optional<std::string> next = nextLine(listener)) {
                if (next->rfind(line, 0) == 0) {
                    return testing::AssertionSuccess();
                }
                if (next->rfind(dropped, 0) == 0) {
                    return testing::AssertionFailure() << "unheard amid the events: " << *next << "\nheard:\n"
                                                       << everything;
                }
            }
            if (!listener.readMore(std::chrono::seconds(30))) {
                return testing::AssertionFailure() << "not heard: \"" << line << "\"; heard:\n"
                                                   << everything;
            }
        }
    }

    // Reads all the listener tells until `until` has passed.
    void readUntil(test::BusListener& listener, std::chrono::steady_clock::time_point until) {
        for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
            listener.readMore(std::chrono::duration_cast<std::chrono::milliseconds>(until - now));
            while (nextLine(listener)) {
            }
        }
    }

    // The events received from `from` on for `seconds`.
    std::vector<HeardEvent> eventsWithin(std::chrono::steady_clock::time_point from, double seconds) const {
        const double begin =
            std::chrono::duration<double, std::milli>(from.time_since_epoch()).count();
        std::vector<HeardEvent> within;
        for (const HeardEvent& event : events) {
            if (event.at >= begin && event.at < begin + seconds * 1000) {
                within.push_back(event);
            }
        }
        return within;
    }

    // How many of the events there were of each type and role, most first.
    static std::string tally(const std::vector<HeardEvent>& events) {
        std::map<std::string, int> counts;
        for (const HeardEvent& event : events) {
            ++counts[event.type + " on " + event.role];
        }
        std::vector<std::pair<int, std::string>> sorted;
        for (const auto& [kind, count] : counts) {
            sorted.emplace_back(count, kind);
        }
        std::sort(sorted.rbegin(), sorted.rend());
        std::ostringstream text;
        for (const auto& [count, kind] : sorted) {
            text << "  " << count << " " << kind << "\n";
        }
        return text.str();
    }

    std::string everything;
    std::vector<HeardEvent> events;

private:
    // The next whole line read, an event kept apart from the rest.
    std::optional<std::string> nextLine(test::BusListener& listener) {
        std::optional<std::string> next = listener.nextLine();
        if (!next) {
            return next;
        }
        if (next->rfind("event\t", 0) == 0) {
            std::istringstream fields(next->substr(6));
            HeardEvent event;
            fields >> event.at;
            fields.ignore(1);
            std::getline(fields, event.type, '\t');
            std::getline(fields, event.role);
            events.push_back(event);
        } else {
            everything += *next + "\n";
        }
        return next;
    }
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
    // Stopped within a third of a second, a recording holds no block of the
    // window's sound yet and is rightly saved with a warning instead.
    EXPECT_TRUE(test::eventually(
        [&] {
            const std::string status = intentOutput({"recorder-status"});
            return status.rfind("Mirvak is recording. Elapsed time: ", 0) == 0
                   && status.rfind("Mirvak is recording. Elapsed time: 0 ", 0) != 0;
        },
        std::chrono::seconds(30)));

    EXPECT_TRUE(intentAnswers({"stop-recording"}, "Recording stopped"));
    EXPECT_TRUE(heard(*listener, "notification\tMirvak. Recording stopped. Zoom Meeting"));
    endWith(*application, SIGTERM);
}

// Orca drops a notice that comes amid more than a hundred waiting events,
// and the window used to send hundreds in the seconds after a start or a
// stop as it tore its pages down and built them again: the listener that
// hears as Orca does hears each notice, at each of ten starts and stops,
// and the events of the five seconds after each stay fewer than Orca
// drops in, even were they all to wait at once.
TEST_F(NoticeAnnouncementWindowTest, EachRecordingNoticeIsHeardAsOrcaHearsItAtTenStartsAndStops) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    constexpr double seconds = 5;
    constexpr std::size_t delugeSize = 100;
    test::FakeMeetingWindow meeting(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(meeting.ready());
    const std::vector<std::string> window = waitForWindow("Zoom Meeting");
    ASSERT_EQ(window.size(), 1u);

    auto listener = startListener(true);
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    readUntil(*listener, std::chrono::steady_clock::now() + std::chrono::seconds(2));

    // What the window sent in the seconds after each step, for the failure.
    auto settle = [&](const char* step, int round, std::chrono::steady_clock::time_point from) {
        readUntil(*listener, from + std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 500));
        const std::vector<HeardEvent> sent = eventsWithin(from, seconds);
        EXPECT_LT(sent.size(), delugeSize) << step << " " << round << " sent:\n"
                                           << tally(sent);
        std::cout << step << " " << round << ": " << sent.size() << " events\n";
    };
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(intentAnswers({"start-recording", "--window", window.front(), "--microphone", "off"},
                                  "Recording started"));
        EXPECT_TRUE(heard(*listener, "notification\tMirvak. Recording. Zoom Meeting"));
        settle("start", round, started);
        if (round == 1) {
            screenshot("desktop-notice-orca-recording.png");
        }

        const auto stopped = std::chrono::steady_clock::now();
        ASSERT_TRUE(intentAnswers({"stop-recording"}, "Recording stopped"));
        EXPECT_TRUE(heard(*listener, "notification\tMirvak. Recording stopped. Zoom Meeting"));
        settle("stop", round, stopped);
    }
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
