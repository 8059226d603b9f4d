// The mark-moment shortcut as a user changes it: saved in the settings'
// Detection tab, it moves the global hot key at once, so that during a real
// recording Super+Shift+K, pressed while another application's window has
// the focus, marks a moment and Ctrl+M no longer does; a combination that
// another X client holds is refused with the hot key's message and the
// stored shortcut stays.
#include "Mirvak/meeting/MomentShortcutSettingsView.h"
#include "Mirvak/platform/GlobalKeyGrabber.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

void chooseShortcut(MomentShortcutSettingsView& view, const std::string& key, bool super, bool ctrl, bool alt,
                    bool shift) {
    view.keyPicker()->setCurrentIndex(view.keyPicker()->findData(QString::fromStdString(key)));
    for (auto [box, wanted] : {std::pair{view.superToggle(), super}, std::pair{view.ctrlToggle(), ctrl},
                               std::pair{view.altToggle(), alt}, std::pair{view.shiftToggle(), shift}}) {
        if (box->isChecked() != wanted) {
            ASSERT_TRUE(clickOn(box));
            ASSERT_TRUE(serveUntil([&] { return box->isChecked() == wanted; }));
        }
    }
}

void waitAMoment() {
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    serveUntil([&] { return std::chrono::steady_clock::now() >= later; });
}

TEST(MomentShortcutFlow, ASavedShortcutMovesTheGlobalKeyAndATakenOneIsRefused) {
    RecordingHome home(770);
    TestWindow& meetingWindow = home.meetingWindow;

    MirvakApp app(home.applicationOptions());
    // A fresh home presents setup alone; the main window comes once it is
    // put off.
    ASSERT_NE(launchOnScreen(app), nullptr);
    RecorderStore& store = *app.startup().store();
    chooseWindow(store, meetingWindow);

    // The settings window on its Detection tab, active.
    SettingsWindow* settings = nullptr;
    MomentShortcutSettingsView* view = nullptr;
    const auto openDetection = [&] {
        settings = app.openSettingsWindow();
        ASSERT_TRUE(settings);
        ASSERT_TRUE(serveUntil([&] { return settings->tabs() && settings->tabs()->count() > 0; }));
        for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
            if (settings->tabs()->tabText(tab) == "Detection") {
                settings->tabs()->setCurrentIndex(tab);
            }
        }
        ASSERT_TRUE(serveUntil([&] {
            view = nullptr;
            for (auto* found : settings->findChildren<MomentShortcutSettingsView*>()) {
                if (found->isVisible()) {
                    view = found;
                }
            }
            return view != nullptr;
        }));
        // The group sits inside the detection pane, which scrolls.
        for (QWidget* parent = view->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
                scroll->ensureWidgetVisible(view->saveButton());
                scroll->ensureWidgetVisible(view);
            }
        }
        settings->raise();
        settings->activateWindow();
        ASSERT_TRUE(serveUntil([&] { return settings->isActiveWindow(); }));
    };
    openDetection();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    chooseShortcut(*view, "k", true, false, false, true);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(serveUntil([&] { return view->saveButton()->isEnabled(); }));
    ASSERT_TRUE(clickOn(view->saveButton()));
    ASSERT_TRUE(serveUntil([&] { return view->isSaved() || view->problem(); }));
    ASSERT_TRUE(view->isSaved()) << view->problem().value_or("");
    EXPECT_EQ(store.momentShortcut().displayText(), "Shift+Super+K");
    EXPECT_EQ(MomentShortcut::load(UserDefaults(home.defaults->file())).displayText(), "Shift+Super+K");
    settings->close();

    store.startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store.problem()) << store.problem()->message;
    ASSERT_TRUE(serveUntil([&] { return store.canMarkMoment(); })) << store.phase();
    // Another application's window has the keyboard.
    ASSERT_TRUE(runXdotool({"windowactivate", "--sync", std::to_string(meetingWindow.windowID())}));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "super+shift+k"}));
    ASSERT_TRUE(serveUntil([&] { return store.momentsRevision() == 1; }));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+m"}));
    waitAMoment();
    EXPECT_EQ(store.momentsRevision(), 1) << "Ctrl+M is no longer the moment key";

    // A combination another X client holds: refused, K stays.
    GlobalKeyGrabber otherApplication;
    const auto layout = otherApplication.layout();
    ASSERT_TRUE(layout);
    ASSERT_EQ(otherApplication.grab(*layout->keyCode("j"), GlobalKeyGrabber::super | GlobalKeyGrabber::shift, [] {}),
              GlobalKeyGrabber::Result::grabbed);
    openDetection();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    chooseShortcut(*view, "j", true, false, false, true);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(clickOn(view->saveButton()));
    ASSERT_TRUE(serveUntil([&] { return view->problem().has_value(); }));
    EXPECT_EQ(*view->problem(), "Shift+Super+J could not be registered. It may already be used by another app. Your "
                                "previous shortcut is unchanged.");
    EXPECT_EQ(MomentShortcut::load(UserDefaults(home.defaults->file())).displayText(), "Shift+Super+K");
    EXPECT_EQ(store.momentShortcut().displayText(), "Shift+Super+K");
    settings->close();

    store.requestStop(false, "user");
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
}

} // namespace
} // namespace mirvak::test
