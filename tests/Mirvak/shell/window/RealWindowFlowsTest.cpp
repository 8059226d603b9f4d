// The main window and the settings window on the test X server, clicked by
// xdotool at the controls' rectangles as a user would: Move to Trash and
// its undo, the transcript toggle, the menu-bar switch, start at login, and
// a collection made, filled and deleted.
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchiveSearchField.h"
#include "Mirvak/shell/ApplicationCommands.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/archive/ArchiveGridView.h"
#include "Mirvak/archive/ArchiveTableModel.h"
#include "Mirvak/archive/ArchiveTableView.h"
#include "Mirvak/archive/ArchiveTimelineView.h"
#include "Mirvak/catalog/CollectionEditorSheet.h"
#include "Mirvak/catalog/CollectionsView.h"
#include "Mirvak/catalog/MeetingCollectionsMenu.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "Mirvak/shell/LauncherMenu.h"
#include "Mirvak/settings-views/GeneralSettingsView.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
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
        for (int index = 0; index < extraMeetings; ++index) {
            addMeeting("Earlier meeting " + std::to_string(index + 1), -7200 - index * 4 * 3600.0);
        }
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == std::size_t(2 + extraMeetings); }));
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
    // Meetings added before the start, after the first two.
    int extraMeetings = 0;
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
    ChildProcess::Options active;
    active.executable = "xdotool";
    active.arguments = {"getactivewindow"};
    std::string named;
    // The window manager has made the window active by its own account
    // before it is asked to minimise it: an activation it handles after
    // the minimise would show the window again.
    ASSERT_TRUE(serveUntil([&] { return (named = ChildProcess::run(active).standardOutput) == id + "\n"; }))
        << "the active window is " << named;
    // Asked again while the window still shows, as the launch asks again
    // for the focus: a manager busy with the window may pass over one
    // request.
    auto asked = std::chrono::steady_clock::time_point{};
    ASSERT_TRUE(serveUntil([&] {
        if (window->isMinimized()) {
            return true;
        }
        if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(5)) {
            asked = std::chrono::steady_clock::now();
            runXdotool({"windowminimize", id});
        }
        return false;
    }));

    int opened = 0;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    LauncherMenu::newRecording(*store, std::vector<QWidget*>(topLevels.begin(), topLevels.end()), [&] { ++opened; });
    // The window manager shows the same window again and gives it the focus;
    // it names the window active on the root window after the focus moved,
    // so the test reads that name until it is set.
    ASSERT_TRUE(serveUntil([&] { return !window->isMinimized() && window->isActiveWindow(); }));
    EXPECT_TRUE(serveUntil([&] { return (named = ChildProcess::run(active).standardOutput) == id + "\n"; },
                           std::chrono::seconds(10)))
        << "the active window is " << named;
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
    const auto removeShown = [&] {
        view = window->findChild<CollectionsView*>();
        remove = view ? view->findChild<QWidget*>("deleteCollection") : nullptr;
        return remove && remove->isVisible();
    };
    ASSERT_TRUE(serveUntil(removeShown));
    screenshot("real-collections-list.png");
    // The picture served the event loop, where the list may have been laid
    // out anew with new rows: the button is looked up again.
    ASSERT_TRUE(serveUntil(removeShown));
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

// Chooses the item named `name` of `menu` once it shows, from a timer of
// the menu's own event loop (highlighted, then Return as a user would);
// the open menu is saved as a picture first.
void chooseWhenShown(QMenu* menu, const QString& name, const std::string& picture, bool& chosen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each pending timer holds the step; the step itself only a weak
    // reference, so it goes with the last timer.
    auto step = std::make_shared<std::function<void()>>();
    *step = [menu, name, picture, &chosen, deadline, weakStep = std::weak_ptr(step)] {
        QAction* item = menu->findChild<QAction*>(name);
        if (!menu->isVisible() || !item) {
            if (std::chrono::steady_clock::now() < deadline) {
                QTimer::singleShot(50, menu, [step = weakStep.lock()] { (*step)(); });
            } else {
                menu->hide();
            }
            return;
        }
        menu->setActiveAction(item);
        menu->grab().save(QString::fromStdString(testArtifact(picture).string()));
        chosen = true;
        runXdotool({"key", "--clearmodifiers", "Return"});
    };
    QTimer::singleShot(50, menu, [step] { (*step)(); });
}

// The menu bar and the toolbar's search through the keyboard: Ctrl+F, a
// remembered search, the view modes, the Go menu, and the Meeting menu on
// an opened meeting (Back, a collection ticked, Move to Trash and its undo).
TEST_F(RealWindowFlowsTest, SearchFieldAndMenusThroughTheKeyboard) {
    // This many chords, some typed from inside a menu's own loop, were seen
    // to leave Control down on the X server: the tests after this one must
    // start with no modifier pressed, however this one ends.
    struct ReleaseModifiers {
        ~ReleaseModifiers() { runXdotool({"keyup", "Control_L", "Alt_L", "Shift_L"}); }
    } releaseModifiers;
    store->updateCollections(CollectionChange::create("Q3 planning"));
    ASSERT_TRUE(serveUntil([&] { return store->organization().collections.collections.size() == 1; }));
    // The window manager may pass over the first activation while it maps
    // the window.
    ASSERT_TRUE(serveUntil([&] {
        if (!window->isActiveWindow()) {
            window->activateWindow();
        }
        return window->isActiveWindow() && window->toolbar()->searchField();
    })) << "active " << window->isActiveWindow() << " field " << (window->toolbar()->searchField() != nullptr);
    ASSERT_TRUE(pressKeys("ctrl+f"));
    ASSERT_TRUE(serveUntil([&] { return window->toolbar()->searchField()->hasFocus(); }));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "budget"}));
    ASSERT_TRUE(serveUntil([&] { return store->search() == "budget"; }));
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] { return defaults->string("archive.recentSearches") == "budget"; }));
    screenshot("real-search-typed.png");
    // Emptied, the focused field offers the search again.
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(serveUntil([&] {
        auto* popup = window->toolbar()->searchField()->suggestionsPopup();
        return store->search().empty() && popup->isVisible() && popup->count() == 2 &&
               popup->item(1)->text() == "budget";
    })) << store->search() << " focus " << window->toolbar()->searchField()->hasFocus() << " shown "
        << window->toolbar()->searchField()->suggestionsPopup()->isVisible() << " text "
        << window->toolbar()->searchField()->text().toStdString();
    screenshot("real-search-recent.png");

    ASSERT_TRUE(pressKeys("Escape"));
    window->content()->setFocus();
    ASSERT_TRUE(pressKeys("ctrl+3"));
    ASSERT_TRUE(serveUntil([&] { return defaults->string("archive.viewMode") == "grid"; }));
    for (QMenu* menu : {window->commands()->viewMenuWidget(), window->commands()->goMenuWidget()}) {
        menu->popup(window->mapToGlobal(QPoint(200, 40)));
        ASSERT_TRUE(serveUntil([&] { return menu->isVisible(); }));
        menu->grab().save(QString::fromStdString(testArtifact("real-menu-" + menu->objectName().toStdString() + ".png").string()));
        menu->hide();
    }
    ASSERT_TRUE(pressKeys("ctrl+alt+5"));
    ASSERT_TRUE(serveUntil([&] { return window->windowTitle() == "Trash"; }));
    EXPECT_FALSE(window->toolbar()->searchField()) << "no search field in the Trash";
    ASSERT_TRUE(pressKeys("ctrl+alt+3"));
    ASSERT_TRUE(serveUntil([&] { return window->windowTitle() == "Meetings"; }));

    // A meeting opened through its link.
    const std::string meetingID = idOf(first);
    store->setSelection(meetingID); // as the archive or a link opens it
    ASSERT_TRUE(serveUntil([&] { return store->selection() == meetingID && window->focusedValues()->value(ReviewKeys::meeting); }));
    EXPECT_FALSE(window->toolbar()->searchField()) << "no search field over a review";
    ASSERT_TRUE(pressKeys("ctrl+bracketleft"));
    ASSERT_TRUE(serveUntil([&] { return window->windowTitle() == "Meetings" && !store->selection(); }));

    store->setSelection(meetingID); // as the archive or a link opens it
    ASSERT_TRUE(serveUntil([&] { return window->focusedValues()->value(ReviewKeys::meeting).has_value(); }));
    QMenu* meetingMenu = window->commands()->meetingMenuWidget();
    meetingMenu->popup(window->mapToGlobal(QPoint(200, 40)));
    ASSERT_TRUE(serveUntil([&] { return meetingMenu->isVisible(); }));
    meetingMenu->grab().save(QString::fromStdString(testArtifact("real-menu-meetingMenu.png").string()));
    meetingMenu->hide();
    QMenu* collections = meetingMenu->findChild<QAction*>("addToCollection")->menu();
    ASSERT_TRUE(collections);
    bool ticked = false;
    const std::string collectionID = store->organization().collections.collections[0].id;
    chooseWhenShown(collections, QString::fromStdString("collection:" + collectionID), "real-menu-addToCollection.png",
                    ticked);
    collections->popup(window->mapToGlobal(QPoint(200, 40)));
    ASSERT_TRUE(serveUntil([&] {
        const auto& list = store->organization().collections.collections;
        return !list.empty() && list[0].meetingIDs.count(meetingID) == 1;
    }));
    std::ifstream file(library / "collections.json");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(file), {}).find(meetingID), std::string::npos);

    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    window->content()->setFocus();
    ASSERT_TRUE(pressKeys("ctrl+Delete"));
    ASSERT_TRUE(serveUntil([&] { return !fs::exists(first) && !store->isTrashingMeeting(); }));
    EXPECT_TRUE(fs::exists(library / ".trash"));
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(pressKeys("ctrl+z"));
    ASSERT_TRUE(serveUntil([&] { return fs::exists(first); }));
}

// The review toolbar's "Collections" → "New Collection…" opens the popover
// at the top of the window; a typed name and Return create the collection
// with the meeting. A recording that starts closes it, writing nothing.
TEST_F(RealWindowFlowsTest, NewCollectionPopoverFromTheReviewToolbar) {
    const std::string meetingID = idOf(first);
    store->setSelection(meetingID);
    QWidget* button = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        button = toolbarButton(window->toolbar()->collectionsAction());
        return button && button->isVisible() && window->isActiveWindow();
    }));
    MeetingCollectionsMenu* menu = window->toolbar()->collectionsMenu();
    bool chosen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::function<void()> choose = [&] {
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QString("New Collection\u2026")) {
                item = action;
            }
        }
        if (!menu->isVisible() || !item) {
            if (std::chrono::steady_clock::now() < deadline) {
                QTimer::singleShot(50, menu, choose);
            }
            return;
        }
        menu->setActiveAction(item);
        chosen = true;
        runXdotool({"key", "--clearmodifiers", "Return"});
    };
    QTimer::singleShot(50, menu, choose);
    ASSERT_TRUE(clickOn(button));
    QWidget* popover = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        popover = window->presentations()->newCollectionPopover();
        auto* field = popover ? popover->findChild<QLineEdit*>("new-meeting-collection-name") : nullptr;
        return field && field->isVisible() && field->hasFocus() && popupHoldsTheKeyboard(popover);
    }));
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Q3 planning"}));
    screenshot("real-new-collection-popover.png");
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] {
        const auto& list = store->organization().collections.collections;
        return !window->presentations()->newCollectionPopover() && list.size() == 1 && list[0].name == "Q3 planning" &&
               list[0].meetingIDs.count(meetingID) == 1;
    }));
    std::ifstream file(library / "collections.json");
    const std::string saved(std::istreambuf_iterator<char>(file), {});
    EXPECT_NE(saved.find("Q3 planning"), std::string::npos);
    EXPECT_NE(saved.find(meetingID), std::string::npos);
    screenshot("real-new-collection-created.png");

    // Open again, then a recording reserves its start: it closes unsaved.
    store->beginNewCollection(store->entries().front());
    ASSERT_TRUE(serveUntil([&] { return window->presentations()->newCollectionPopover() != nullptr; }));
    store->setPendingNewCollectionEntry(std::nullopt);
    ASSERT_TRUE(serveUntil([&] { return window->presentations()->newCollectionPopover() == nullptr; }));
    EXPECT_EQ(store->organization().collections.collections.size(), 1u);
}

// A library of 31 finished meetings, shown as a grid first.
class ArchiveGridTableWindowTest : public RealWindowFlowsTest {
protected:
    ArchiveGridTableWindowTest() {
        extraMeetings = 29;
        ArchiveViewModeSetting::write(*defaults, ArchiveViewMode::grid);
    }
    ArchiveBrowserView* browser() { return window->findChild<ArchiveBrowserView*>(); }
    bool key(const std::string& name) { return runXdotool({"key", "--clearmodifiers", name}); }
};

TEST_F(ArchiveGridTableWindowTest, GridKeysOpenTheCardBelowThenTheTableSortsTrashesAndUndoes) {
    ArchiveGridView* grid = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        grid = window->findChild<ArchiveGridView*>();
        return grid && grid->isVisible() && grid->shownCount() == 30;
    }));
    EXPECT_EQ(grid->footerText()->text(), "30 of 31");
    screenshot("real-archive-grid.png");

    // Click into the grid beside the cards, then Down, Down, Return.
    QWidget* viewport = grid->scrollArea()->viewport();
    ASSERT_TRUE(clickAt(viewport, QPoint(8, 40)));
    ASSERT_TRUE(serveUntil([&] { return grid->scrollArea()->hasFocus(); }));
    ASSERT_TRUE(key("Down"));
    ASSERT_TRUE(serveUntil([&] { return grid->selection().has_value(); }));
    ASSERT_TRUE(key("Down"));
    const auto columns = static_cast<std::size_t>(grid->columnCount());
    EXPECT_GT(columns, 1u);
    const std::string below = grid->sortedEntries()[columns]->id();
    ASSERT_TRUE(serveUntil([&] { return grid->selection() == below; }));
    screenshot("real-archive-grid-selected.png");
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(serveUntil([&] { return store->selection() == below && !store->archivePresented(); }));

    // Back to the archive, as a table.
    store->showArchive();
    ASSERT_TRUE(serveUntil([&] { return browser() && browser()->isVisible(); }));
    // The browser comes back while the window still lays out the page the
    // review leaves, so a first click may land where the mode button was a
    // moment before: click again until the table shows (choosing the mode
    // that is already chosen changes nothing).
    ArchiveTableView* table = nullptr;
    const auto tableShown = [&] {
        table = window->findChild<ArchiveTableView*>();
        return table && table->isVisible() && table->model()->rowCount() == 31;
    };
    for (int attempt = 0; attempt < 6 && !tableShown(); ++attempt) {
        ASSERT_TRUE(clickOn(browser()->modeButton(ArchiveViewMode::table)));
        serveUntil(tableShown, std::chrono::seconds(5));
    }
    ASSERT_TRUE(tableShown()) << "table " << (table ? (table->isVisible() ? "shown" : "hidden") : "none")
                              << ", rows " << (table ? table->model()->rowCount() : -1);
    // The meeting opened last is the table's selection.
    EXPECT_EQ(browser()->bindings().tableSelection, below);

    // The Duration header: shortest first (all equal here), ties by date.
    QHeaderView* header = table->table()->horizontalHeader();
    const int duration = static_cast<int>(ArchiveTableColumn::duration);
    ASSERT_TRUE(clickAt(header, QPoint(header->sectionViewportPosition(duration) + header->sectionSize(duration) / 2,
                                       header->height() / 2)));
    ASSERT_TRUE(serveUntil([&] { return header->sortIndicatorSection() == duration; }));
    EXPECT_EQ(browser()->bindings().tableSort.comparisons.front(),
              (ArchiveTableComparison{ArchiveTableColumn::duration, true}));
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), "Weekly planning with the design team");

    // Select "Customer call" and move it to the Trash from the footer bar.
    const std::optional<int> row = table->model()->rowOf(idOf(second));
    ASSERT_TRUE(row.has_value());
    table->table()->scrollTo(table->model()->index(*row, 0));
    const QRect cell = table->table()->visualRect(table->model()->index(*row, 0));
    ASSERT_TRUE(clickAt(table->table()->viewport(), cell.center()));
    ASSERT_TRUE(serveUntil([&] { return table->selectionTitle()->text() == "Customer call"; }));
    EXPECT_EQ(browser()->bindings().tableSelection, idOf(second));
    screenshot("real-archive-table.png");
    ASSERT_TRUE(serveUntil([&] { return table->trashButton()->isEnabled(); }));
    ASSERT_TRUE(clickOn(table->trashButton()));
    ASSERT_TRUE(serveUntil([&] { return !fs::exists(second) && !store->isTrashingMeeting(); }));
    ASSERT_TRUE(serveUntil([&] { return table->model()->rowCount() == 30; }));
    EXPECT_TRUE(table->placeholder()->isVisible());

    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+z"}));
    ASSERT_TRUE(serveUntil([&] { return fs::exists(second) && store->entries().size() == 31; }));
    ASSERT_TRUE(serveUntil([&] { return table->model()->rowCount() == 31; }));
    screenshot("real-archive-table-after-undo.png");
}

// A library of 31 meetings, so that the timeline has a second page.
class RealWindowTimelineTest : public RealWindowFlowsTest {
protected:
    RealWindowTimelineTest() { extraMeetings = 29; }
    ArchiveTimelineView* timeline() const { return window->findChild<ArchiveTimelineView*>(); }
};

TEST_F(RealWindowTimelineTest, PagesOpensAndTrashesFromTheCardsMenu) {
    ASSERT_TRUE(serveUntil([&] { return timeline() && timeline()->isVisible() && timeline()->total() == 31; }));
    ArchiveTimelineView* view = timeline();
    QWidget* rows = view->list()->viewport();
    EXPECT_EQ(view->footerText()->text(), "30 of 31");
    EXPECT_TRUE(view->loadMoreButton()->isVisible());
    screenshot("real-timeline.png");

    // The wheel down to the end: the footer comes into view and grows the page.
    const QPoint middle = rows->mapToGlobal(rows->rect().center());
    ASSERT_TRUE(runXdotool({"mousemove", "--sync", std::to_string(middle.x()), std::to_string(middle.y())}));
    ASSERT_TRUE(serveUntil([&] {
        runXdotool({"click", "--repeat", "10", "5"});
        return view->shownRows() == 31 && view->footerText()->text() == "31 recordings · You’re all caught up";
    }));
    screenshot("real-timeline-caught-up.png");

    // Right-click a card, "Move to Trash"; Ctrl+Z brings the meeting back.
    const int row = 29;
    view->list()->scrollTo(view->list()->model()->index(row, 0));
    QApplication::processEvents();
    const ArchiveEntry trashed = view->entryAt(row);
    ASSERT_TRUE(clickAt(rows, view->cardRect(row).center(), 3));
    ASSERT_TRUE(serveUntil([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* trash = menu->findChild<QAction*>("moveToTrash");
    ASSERT_TRUE(trash);
    screenshot("real-timeline-menu.png");
    ASSERT_TRUE(clickAt(menu, menu->actionGeometry(trash).center()));
    ASSERT_TRUE(serveUntil([&] { return !fs::exists(trashed.directory) && !store->isTrashingMeeting(); }));
    EXPECT_TRUE(fs::exists(library / ".trash"));
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+z"}));
    ASSERT_TRUE(serveUntil([&] { return fs::exists(trashed.directory) && store->entries().size() == 31; }));

    // A click on a card opens that meeting's review.
    ASSERT_TRUE(serveUntil([&] { return timeline() && timeline()->total() == 31; }));
    view = timeline();
    view->list()->scrollToTop();
    QApplication::processEvents();
    const std::string opened = view->entryAt(1).id();
    ASSERT_TRUE(clickAt(view->list()->viewport(), view->cardRect(1).center()));
    ASSERT_TRUE(serveUntil([&] { return store->selection() == opened; }));
    ASSERT_TRUE(store->reviewSequence());
    EXPECT_EQ(store->reviewSequence()->meetings.size(), 31u);
    screenshot("real-timeline-opened.png");
}

} // namespace
} // namespace mirvak::test
