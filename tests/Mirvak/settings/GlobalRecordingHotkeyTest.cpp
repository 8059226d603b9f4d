// Global hot keys on the test X server: presses sent with xdotool, and
// another client holding a combination (a second grabber: X refuses a grab
// another connection holds).
#include "Mirvak/settings/GlobalRecordingHotkey.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/DomainError.h"
#include "tests/support/MainQueue.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

using Hotkey = GlobalRecordingHotkey;
using test::MainQueue;

// Drives key grabs on an X server and checks who owns a combination, when the action runs and
// which error a refusal gives. press() sends keys through a child process; the hot key's action
// goes through the fixture's queue and runs when the test calls runNext(). A second
// GlobalKeyGrabber plays the other application, and failure() turns a thrown DomainError into text
// and code for comparison. A failed ASSERT in press() leaves only press(), so the calling test
// goes on.
void press(const std::string& keys) {
    ChildProcess::Options options;
    options.executable = "xdotool";
    options.arguments = {"key", "--clearmodifiers", keys};
    ASSERT_TRUE(ChildProcess::run(options).status.succeeded()) << keys;
}

// Returns the error's text, or a fixed text when nothing is thrown. The code is written only for a
// DomainError, so callers start it at 0, which is none of the codes 2, 3 and 4. Other exception
// types pass through and fail the test.
std::string failure(const std::function<void()>& work, int* code = nullptr) {
    try {
        work();
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), "Mirvak.Shortcut");
        if (code) {
            *code = error.code();
        }
        return error.what();
    }
    return "(no error)";
}

class GlobalRecordingHotkeyTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so each test has its own grabber. Hot keys made in
    // a test body are destroyed before it.
    std::shared_ptr<GlobalKeyGrabber> grabber = std::make_shared<GlobalKeyGrabber>();
    MainQueue main;
};

TEST_F(GlobalRecordingHotkeyTest, ThePressOfTheDefaultCombinationRunsTheAction) {
    ASSERT_TRUE(grabber->available());
    Hotkey hotkey(Hotkey::Kind::recording, main.post(), grabber);
    int presses = 0;
    hotkey.action = [&] { ++presses; };
    hotkey.update(true);
    EXPECT_TRUE(hotkey.isRegistered());
    press("super+shift+r");
    ASSERT_TRUE(main.runNext());
    EXPECT_EQ(presses, 1);

    // With NumLock on the key still works.
    press("Num_Lock");
    press("super+shift+r");
    // Kept in a variable so that NumLock is switched back before the assertion can leave the test;
    // otherwise the lock would stay on for later presses.
    const bool arrived = main.runNext();
    press("Num_Lock");
    ASSERT_TRUE(arrived);
    EXPECT_EQ(presses, 2);
}

TEST_F(GlobalRecordingHotkeyTest, ACombinationAnotherClientHoldsKeepsThePreviousBinding) {
    Hotkey hotkey(Hotkey::Kind::moment, main.post(), grabber);
    int presses = 0;
    hotkey.action = [&] { ++presses; };
    hotkey.update(true); // Ctrl+M

    GlobalKeyGrabber otherApplication;
    const auto layout = otherApplication.layout();
    ASSERT_TRUE(layout);
    ASSERT_EQ(otherApplication.grab(*layout->keyCode("k"), GlobalKeyGrabber::control | GlobalKeyGrabber::alt, [] {}),
              GlobalKeyGrabber::Result::grabbed);

    int code = 0;
    // The refused update throws but leaves Ctrl+M bound, which the press below confirms by
    // reaching the action.
    EXPECT_EQ(failure([&] { hotkey.update(true, "k", Hotkey::Modifiers{.control = true, .option = true}); }, &code),
              "Ctrl+Alt+K could not be registered. It may already be used by another app. Your previous shortcut is "
              "unchanged.");
    EXPECT_EQ(code, Hotkey::taken);
    press("ctrl+m");
    ASSERT_TRUE(main.runNext());
    EXPECT_EQ(presses, 1);
}

TEST_F(GlobalRecordingHotkeyTest, TurningItOffFreesTheCombinationForOthers) {
    Hotkey hotkey(Hotkey::Kind::ask, main.post(), grabber);
    hotkey.update(true); // Ctrl+Alt+A
    const auto layout = grabber->layout();
    ASSERT_TRUE(layout);
    const std::uint16_t a = *layout->keyCode("a");
    GlobalKeyGrabber otherApplication;
    const auto askModifiers = GlobalKeyGrabber::control | GlobalKeyGrabber::alt;
    // Ownership is seen from outside: the second grabber is refused until update(false) gives the
    // combination up.
    EXPECT_EQ(otherApplication.grab(a, askModifiers, [] {}), GlobalKeyGrabber::Result::taken);
    hotkey.update(false);
    EXPECT_FALSE(hotkey.isRegistered());
    EXPECT_EQ(otherApplication.grab(a, askModifiers, [] {}), GlobalKeyGrabber::Result::grabbed);
}

TEST_F(GlobalRecordingHotkeyTest, TwoHotkeysOfThisApplicationCannotShareACombination) {
    Hotkey recording(Hotkey::Kind::recording, main.post(), grabber);
    Hotkey moment(Hotkey::Kind::moment, main.post(), grabber);
    recording.update(true);
    int code = 0;
    // Shift+Super+R is already the recording hot key's default. X refuses only grabs held by other
    // clients, and both hot keys use one grabber, so the clash has to be found within the
    // application. The returned text is ignored; the code shows the refusal.
    failure([&] { moment.update(true, "r", Hotkey::Modifiers{.command = true, .shift = true}); }, &code);
    EXPECT_EQ(code, Hotkey::taken);
    EXPECT_TRUE(recording.isRegistered());
}

TEST_F(GlobalRecordingHotkeyTest, AKeyNoKeyOfTheLayoutTypesIsRefused) {
    Hotkey hotkey(Hotkey::Kind::moment, main.post(), grabber);
    int code = 0;
    EXPECT_EQ(failure([&] { hotkey.update(true, "\xE2\x98\x83", Hotkey::Modifiers{.control = true}); }, &code),
              "Ctrl+\xE2\x98\x83 is unavailable in the current keyboard layout. Choose another key.");
    EXPECT_EQ(code, Hotkey::unavailableKey);
    EXPECT_FALSE(hotkey.isRegistered());
}

TEST_F(GlobalRecordingHotkeyTest, WithoutAnXServerNothingIsRegistered) {
    Hotkey hotkey(Hotkey::Kind::recording, main.post(), std::make_shared<GlobalKeyGrabber>(std::string()));
    int code = 0;
    EXPECT_EQ(failure([&] { hotkey.update(true); }, &code),
              "Shift+Super+R could not be registered. Global shortcuts need an X11 session.");
    EXPECT_EQ(code, Hotkey::noDisplay);
    // Called outside failure(), so an exception here would fail the test.
    hotkey.update(false); // never fails
}

TEST(GlobalRecordingHotkeyText, DisplayTexts) {
    EXPECT_EQ(Hotkey::displayText("r", Hotkey::defaultModifiers(Hotkey::Kind::recording)), "Shift+Super+R");
    EXPECT_EQ(Hotkey::displayText("m", Hotkey::defaultModifiers(Hotkey::Kind::moment)), "Ctrl+M");
    EXPECT_EQ(Hotkey::displayText("a", Hotkey::defaultModifiers(Hotkey::Kind::ask)), "Ctrl+Alt+A");
    EXPECT_EQ(Hotkey::displayText("é", Hotkey::Modifiers{.option = true}), "Alt+É");
    // Modifiers appear in the fixed order Ctrl, Alt, Shift, Super, which is not the order of the
    // fields set here.
    EXPECT_EQ(Hotkey::displayText("9", Hotkey::Modifiers{.command = true, .control = true, .option = true, .shift = true}),
              "Ctrl+Alt+Shift+Super+9");
    // Code 1 of the domain is the moment shortcut's broken rule.
    EXPECT_EQ(Hotkey::unavailableKey, 2);
    EXPECT_EQ(Hotkey::taken, 3);
    EXPECT_EQ(Hotkey::noDisplay, 4);
}

} // namespace
} // namespace mirvak
