// The main window and the settings window on the test X server, clicked by
// xdotool at the controls' rectangles as a user would: Move to Trash and
// its undo, the transcript toggle, the menu-bar switch, start at login, and
// a collection made, filled and deleted.
#include "Mirvak/catalog/CollectionEditorSheet.h"
#include "Mirvak/catalog/CollectionsView.h"
#include "Mirvak/catalog/MeetingCollectionsMenu.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/shell/ApplicationSettings.h"
#include "Mirvak/shell/DockMenu.h"
#include "Mirvak/shell/GeneralSettingsView.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/SessionState.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QEventLoop>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class RealWindowFlowsTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library);
        first = addMeeting("Weekly planning with the design team", 0);
        second = addMeeting("Customer call", -3600);
        MirvakApp::Options options;
        options.defaults = defaults;
        options.preparation = std::make_shared<ReadyLibrary>(library);
        options.makeStore = [this](const fs::path& root) {
            RecorderEnvironment environment;
            environment.defaults = defaults;
            environment.applicationSupportRoot = folder.path() / "support";
            environment.captureAccessCheck = [] { return false; };
            environment.microphoneAuthorized = [] { return false; };
            return std::make_unique<RecorderStore>(Archive(root), environment, nullptr, loginItem);
        };
        options.trayAvailable = false;
        options.scheme = Theme::Scheme::light;
        options.increasedContrast = false;
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 2; }));
    }
    fs::path addMeeting(const std::string& title, double offset) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1709633707 + offset};
        meeting.state = SessionState::finalized;
        return Archive(library).create(meeting);
    }
    std::string idOf(const fs::path& folder) {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.directory == folder) {
                return entry.id();
            }
        }
        return {};
    }
    QWidget* toolbarButton(QAction* action) { return window->toolbar()->widgetForAction(action); }

    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::shared_ptr<LoginItemController> loginItem = [this] {
        const fs::path executable = folder.path() / "bin" / "Mirvak";
        fs::create_directories(executable.parent_path());
        std::ofstream(executable) << "#!/bin/sh\n";
        fs::permissions(executable, fs::perms::owner_all);
        return std::make_shared<LoginItemController>(
            LoginItemController::Options{folder.path() / "config" / "autostart", executable});
    }();
    fs::path first;
    fs::path second;
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

TEST_F(RealWindowFlowsTest, MoveToTrashThenUndoWithCtrlZ) {
    // Opened for review as the archive browser would.
    store->setSelection(idOf(first));
    ASSERT_TRUE(serveUntil([&] { return window->toolbar()->trashAction()->isVisible(); }));
    screenshot("real-review.png");

    bool overlayShown = false;
    QObject::connect(store, &RecorderStore::changed, window, [&] {
        if (store->isTrashingMeeting()) {
            overlayShown = overlayShown || !window->presentations()->trashOverlay()->isHidden();
        }
    });
    ASSERT_TRUE(clickOn(toolbarButton(window->toolbar()->trashAction())));
    ASSERT_TRUE(serveUntil([&] { return !fs::exists(first) && !store->isTrashingMeeting(); }));
    EXPECT_TRUE(overlayShown);
    EXPECT_TRUE(fs::exists(library / ".trash")) << "the folder went into the library's Trash";
    EXPECT_TRUE(store->archivePresented());
    EXPECT_FALSE(store->selection());
    ASSERT_TRUE(serveUntil([&] { return window->windowTitle() == "Meetings"; }));
    screenshot("real-after-trash.png");

    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+z"}));
    ASSERT_TRUE(serveUntil([&] { return fs::exists(first) && store->entries().size() == 2; }));
    screenshot("real-after-undo.png");
}

TEST_F(RealWindowFlowsTest, HideTranscriptIsStoredAndKeptForTheNextStart) {
    store->setSelection(idOf(second));
    ASSERT_TRUE(serveUntil([&] {
        QWidget* button = toolbarButton(window->toolbar()->transcriptAction());
        return button && button->isVisible();
    }));
    ASSERT_TRUE(clickOn(toolbarButton(window->toolbar()->transcriptAction())));
    ASSERT_TRUE(serveUntil([&] { return window->toolbar()->transcriptAction()->text() == "Show Transcript"; }));
    screenshot("real-transcript-hidden.png");
    std::ifstream file(folder.path() / "defaults.json");
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(text.find("\"review.showsTranscript\" : false"), std::string::npos) << text;
    // The next start reads the same file.
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").boolean("review.showsTranscript"), false);
}

TEST_F(RealWindowFlowsTest, SettingsWindowSwitches) {
    SettingsWindow* settings = app->openSettingsWindow();
    ASSERT_TRUE(serveUntil([&] { return settings->isVisible() && settings->tabs(); }));
    settings->activateWindow();
    ASSERT_TRUE(serveUntil([&] { return settings->isActiveWindow(); }));
    auto* general = settings->findChild<GeneralSettingsView*>();
    ASSERT_TRUE(general);
    ASSERT_TRUE(serveUntil([&] { return general->menuBarToggle()->isVisible(); }));
    screenshot("real-settings.png");

    ASSERT_TRUE(clickOn(general->menuBarToggle()));
    ASSERT_TRUE(serveUntil([&] { return !app->settings().showsMenuBarExtra(); }));
    EXPECT_EQ(app->trayIcon(), nullptr) << "the tray icon is gone at once";

    QCheckBox* startAtLogin = general->startAtLogin()->toggle();
    ASSERT_TRUE(clickOn(startAtLogin));
    ASSERT_TRUE(serveUntil([&] { return fs::exists(loginItem->entryPath()); }));
    EXPECT_TRUE(startAtLogin->isChecked());
    screenshot("real-settings-start-at-login.png");
    ASSERT_TRUE(clickOn(startAtLogin));
    ASSERT_TRUE(serveUntil([&] { return !fs::exists(loginItem->entryPath()); }));
    EXPECT_FALSE(startAtLogin->isChecked());
}

TEST_F(RealWindowFlowsTest, NewRecordingFromTheLauncherMenuRestoresTheMinimisedMainWindow) {
    const std::string id = std::to_string(window->winId());
    ASSERT_TRUE(runXdotool({"windowminimize", "--sync", id}));
    ASSERT_TRUE(serveUntil([&] { return window->isMinimized(); }));

    int opened = 0;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    DockMenu::newRecording(*store, std::vector<QWidget*>(topLevels.begin(), topLevels.end()), [&] { ++opened; });
    // The window manager shows the same window again and gives it the focus.
    ASSERT_TRUE(serveUntil([&] { return !window->isMinimized() && window->isActiveWindow(); }));
    ChildProcess::Options active;
    active.executable = "xdotool";
    active.arguments = {"getactivewindow"};
    EXPECT_EQ(ChildProcess::run(active).standardOutput, id + "\n");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(app->mainWindows().size(), 1u);
}

TEST_F(RealWindowFlowsTest, CollectionCreatedFilledAndDeletedThroughTheWindow) {
    const fs::path saved = library / "collections.json";
    const auto savedText = [&] {
        std::ifstream file(saved);
        return std::string((std::istreambuf_iterator<char>(file)), {});
    };

    // The Collections section, its placard's button reached from the
    // keyboard.
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::collections));
    store->showArchive();
    CollectionsView* view = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        view = window->findChild<CollectionsView*>();
        return view && view->isVisible() && view->body() == CollectionsViewRules::Body::empty;
    }));
    auto* placardButton = view->findChild<QPushButton*>("placardNewCollection");
    ASSERT_TRUE(serveUntil([&] { return placardButton->isVisible(); }));
    placardButton->setFocus();
    ASSERT_TRUE(serveUntil([&] { return placardButton->hasFocus(); }));
    screenshot("real-collections-empty.png");
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "space"}));
    ASSERT_TRUE(serveUntil([&] { return view->editor() && view->editor()->nameField()->hasFocus(); }));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Client A"}));
    ASSERT_TRUE(serveUntil([&] { return view->editor()->name() == "Client A"; }));
    screenshot("real-collections-editor.png");
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "Return"}));
    ASSERT_TRUE(serveUntil([&] { return !view->editor() && store->organization().collections.collections.size() == 1; }));
    EXPECT_NE(savedText().find("\"name\" : \"Client A\""), std::string::npos) << savedText();

    // The meeting's Collections menu beside Move to Trash.
    const std::string meetingID = idOf(first);
    store->setSelection(meetingID);
    QWidget* button = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        button = toolbarButton(window->toolbar()->collectionsAction());
        return button && button->isVisible();
    }));
    // The menu runs its own event loop while it is open, so the item is
    // chosen (highlighted, then Return) from a timer of that loop.
    MeetingCollectionsMenu* menu = window->toolbar()->collectionsMenu();
    std::optional<QString> chosen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::function<void()> chooseItem = [&] {
        if (!menu->isVisible() || menu->actions().size() != 3) {
            if (std::chrono::steady_clock::now() < deadline) {
                QTimer::singleShot(50, menu, chooseItem);
            } else {
                menu->hide();
            }
            return;
        }
        QAction* item = menu->actions()[2];
        chosen = item->text();
        menu->setActiveAction(item);
        screenshot("real-collections-menu.png");
        runXdotool({"key", "--clearmodifiers", "Return"});
    };
    QTimer::singleShot(50, menu, chooseItem);
    ASSERT_TRUE(clickOn(button));
    ASSERT_TRUE(serveUntil([&] { return savedText().find(meetingID) != std::string::npos; }))
        << savedText() << (store->problem() ? store->problem()->message : std::string());
    EXPECT_EQ(chosen, QString("Client A"));

    // Back to the Collections section; delete through the alert.
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::collections));
    store->showArchive();
    QWidget* remove = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        view = window->findChild<CollectionsView*>();
        remove = view ? view->findChild<QWidget*>("deleteCollection") : nullptr;
        return remove && remove->isVisible();
    }));
    screenshot("real-collections-list.png");
    ASSERT_TRUE(clickOn(remove));
    ASSERT_TRUE(serveUntil([&] {
        QMessageBox* alert = view->deleteAlert();
        return alert && alert->isVisible() && alert->windowHandle() && alert->windowHandle()->isExposed() &&
               alert->isActiveWindow();
    }));
    screenshot("real-collections-delete-alert.png");
    ASSERT_TRUE(clickOn(view->deleteAlert()->findChild<QPushButton*>("confirmDeleteCollection")));
    ASSERT_TRUE(serveUntil([&] { return store->organization().collections.collections.empty(); }));
    EXPECT_EQ(savedText().find("Client A"), std::string::npos) << savedText();
    EXPECT_TRUE(fs::exists(first)) << "the meeting stays in the archive";
}

} // namespace
} // namespace mirvak::test
