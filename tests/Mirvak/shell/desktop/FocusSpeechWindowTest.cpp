// What a screen reader speaks of the control the keyboard is on, heard by
// one listener that stays on the accessibility bus for the whole test (as
// a screen reader does, with the node states and names it keeps): a check
// box ticked twice in a moment tells both states, and a state changed
// just before Tab is told before the next control; the Theme combo box
// tells each theme that Down and Up choose; the due date's pop-up is one
// focused node named with the day chosen, and each day the arrow keys
// choose is spoken; a speaker chip's menu (Shift+F10) and its entry are
// spoken.
#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/app/BusListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class FocusSpeechWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }

    // A finished meeting of ten seconds whose transcript has these lines,
    // each said by its speaker, half a minute apart.
    fs::path addTranscribedMeeting(const std::string& title,
                                   const std::vector<std::pair<std::string, std::string>>& said) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{std::floor(Date::now().secondsSince1970) - 86'400};
        meeting.state = SessionState::finalized;
        const fs::path folder = Archive(library()).create(meeting);
        const Meeting saved = Archive::read(folder);
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t index = 0; index < said.size(); ++index) {
            const double start = 30.0 * double(index + 1);
            utterances.push_back(
                {"u" + std::to_string(index), start, start + 4, said[index].second, said[index].first, std::nullopt});
        }
        TranscriptDocument document("T-" + saved.id(), saved.id(), "microphone", "whisper-small", "en", utterances);
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, folder);
        return folder;
    }

    // The listener, once its listeners are registered.
    std::unique_ptr<test::BusListener> startListener() {
        auto listener = std::make_unique<test::BusListener>("atspi-focus", std::vector<std::string>{"Mirvak", "1200"},
                                                            environment());
        EXPECT_TRUE(heard(*listener, "listening"));
        return listener;
    }

    // Reads what the listener heard until a line is `line` (or, for a
    // `line` ending in "*", begins with the rest); false, with all that was
    // heard, when nothing more came for 30 seconds.
    testing::AssertionResult heard(test::BusListener& listener, const std::string& line, std::string* found = nullptr) {
        const bool prefix = !line.empty() && line.back() == '*';
        const std::string wanted = prefix ? line.substr(0, line.size() - 1) : line;
        for (;;) {
            while (const std::optional<std::string> next = listener.nextLine()) {
                everything += *next + "\n";
                if (prefix ? next->rfind(wanted, 0) == 0 : *next == wanted) {
                    if (found) {
                        *found = *next;
                    }
                    return testing::AssertionSuccess();
                }
            }
            if (!listener.readMore(std::chrono::seconds(30))) {
                return testing::AssertionFailure() << "not heard: \"" << line << "\"; heard:\n" << everything;
            }
        }
    }

    // Whether the listener hears these lines in this order (others may
    // come between them); as `heard`, false when one never came.
    testing::AssertionResult heardInOrder(test::BusListener& listener, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            if (testing::AssertionResult found = heard(listener, line); !found) {
                return found << "\n(in order: " << testing::PrintToString(lines) << ")";
            }
        }
        return testing::AssertionSuccess();
    }

    // Presses the keys with `delay` milliseconds between them.
    void press(const std::vector<std::string>& keys, int delay = 20) {
        std::vector<std::string> arguments = {"key", "--delay", std::to_string(delay)};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        bool succeeded = false;
        runTool("xdotool", arguments, &succeeded);
        EXPECT_TRUE(succeeded) << "xdotool could not press the keys";
    }

    // Presses `key` (Tab, shift+Tab) until the listener hears the focus
    // reach a line that begins with `line`, for at most `presses`; each
    // press waits for the focus it moves to be heard.
    testing::AssertionResult tabTo(test::BusListener& listener, const std::string& key, const std::string& line,
                                   int presses = 40) {
        for (int count = 0; count < presses; ++count) {
            press({key});
            std::string reached;
            if (!heard(listener, "focus\t*", &reached)) {
                return testing::AssertionFailure() << key << " moved the focus nowhere; heard:\n" << everything;
            }
            if (reached.rfind(line, 0) == 0) {
                return testing::AssertionSuccess();
            }
        }
        return testing::AssertionFailure() << key << " never reached \"" << line << "\"; heard:\n" << everything;
    }

    // Starts the application on a library prepared by an earlier start,
    // with what `fill` writes into it, once its window shows.
    std::unique_ptr<ChildProcess> startOnLibrary(const std::function<void()>& fill = {}) {
        {
            auto first = startApplication();
            EXPECT_TRUE(logShows(*first, "Library opened at " + library().string()));
            endWith(*first, SIGTERM);
        }
        if (fill) {
            fill();
        }
        auto application = startApplication();
        EXPECT_TRUE(logShows(*application, "Library opened at " + library().string()));
        EXPECT_EQ(waitForWindow("Meetings").size(), 1u);
        return application;
    }

    std::string everything;
};

// Settings' check boxes and the Theme box, from the keyboard.
TEST_F(FocusSpeechWindowTest, ACheckBoxTellsEachStateAndTheThemeBoxEachTheme) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    auto listener = startListener();
    auto application = startOnLibrary();
    press({"ctrl+comma"});
    ASSERT_EQ(waitForWindow("Settings").size(), 1u);
    const std::string tray = "Show Mirvak in the system tray";
    // The click gives the box the focus and ticks or clears it.
    ASSERT_TRUE(click("check box", tray));
    std::string clicked;
    ASSERT_TRUE(heard(*listener, "checked\t" + tray + "\t*", &clicked));
    const bool ticked = clicked == "checked\t" + tray + "\tchecked";
    auto state = [&](bool checked) { return "checked\t" + tray + (checked ? "\tchecked" : "\tnot checked"); };

    // Space twice in a moment: both states, in turn.
    press({"space", "space"});
    EXPECT_TRUE(heardInOrder(*listener, {state(!ticked), state(ticked)}));
    // Space, then Tab at once: the new state, then the next control.
    press({"space", "Tab"}, 30);
    EXPECT_TRUE(heardInOrder(*listener, {state(!ticked), "focus\tcheck box\tVideo"}));

    // Back up to the Theme box, whose name is the theme it shows.
    ASSERT_TRUE(tabTo(*listener, "shift+Tab", "focus\tcombo box\t"));
    press({"Down"});
    EXPECT_TRUE(heard(*listener, "notification\tGraphite"));
    press({"Down"});
    EXPECT_TRUE(heard(*listener, "notification\tOcean"));
    press({"Up"});
    EXPECT_TRUE(heard(*listener, "notification\tGraphite"));
    screenshot("desktop-focus-speech-settings.png");
    endWith(*application, SIGTERM);
}

// An action item's due date and a speaker chip's menu in the review.
TEST_F(FocusSpeechWindowTest, TheDueDatesDayAndASpeakerChipsMenuAreSpoken) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    auto listener = startListener();
    auto application = startOnLibrary([&] {
        const fs::path folder = addTranscribedMeeting("Budget planning", {{"Ana", "I will send the budget report tomorrow."},
                                                                          {"Ben", "Dana will book the room for the offsite."}});
        CatalogService service{Archive(library())};
        service.rescanActionItems(ArchiveEntry(folder, Archive::read(folder))).get();
    });
    ASSERT_TRUE(click("list item", "Budget planning*"));
    ASSERT_TRUE(located("push button", "Scan Transcript Again", 30));
    // The whole screen, so that the review shows its action items and
    // speakers without scrolling.
    bool filled = false;
    runTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Budget planning$", "windowmove", "0", "0",
                        "windowsize", "1920", "1060"},
            &filled);
    ASSERT_TRUE(filled);
    ASSERT_TRUE(standsInView("push button", "All Speakers"));

    // The item's More menu, then its due date: the pop-up's grid takes
    // the focus as one table named with the day chosen.
    ASSERT_TRUE(click("push button", "More*"));
    // "Change" where the scan found the item's day ("tomorrow"), else "Set".
    const std::string entry =
        located("menu item", "Change Due Date\u2026", 10) ? "Change Due Date\u2026" : "Set Due Date\u2026";
    ASSERT_TRUE(click("menu item", entry));
    // Not an unnamed table whose current cell ("7") reports the focus.
    std::string day;
    ASSERT_TRUE(heard(*listener, "focus\ttable\tDue date, *", &day));
    // Each day the arrow keys choose is spoken, as the focus reaching it.
    for (const char* key : {"Right", "Down", "Left"}) {
        SCOPED_TRACE(key);
        press({key});
        std::string next;
        ASSERT_TRUE(heard(*listener, "focus\t*", &next));
        EXPECT_EQ(next.rfind("focus\ttable\tDue date, ", 0), 0u) << next;
        EXPECT_NE(next, day);
        day = next;
    }
    screenshot("desktop-focus-speech-due-date.png");
    press({"Escape"});

    // A speaker chip's menu from the keyboard starts on its entry.
    ASSERT_TRUE(click("push button", "All Speakers"));
    ASSERT_TRUE(heard(*listener, "focus\tpush button\tAll Speakers"));
    press({"Tab"});
    ASSERT_TRUE(heard(*listener, "focus\tcheck box\t*"));
    press({"shift+F10"});
    EXPECT_TRUE(heard(*listener, "focus\tmenu item\tEdit Name and Avatar\u2026"));
    screenshot("desktop-focus-speech-speaker-menu.png");
    press({"Escape"});
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
