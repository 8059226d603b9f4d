// The main window's toolbar, its Trash flow with undo, the problem alert
// and the other presentations bound to the recorder's values.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainToolbarContents.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/meeting/UndoStackRegistrar.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Shows the widget and runs the event loop before grabbing it, so the layout is done. It returns
// void because gtest's ASSERT macros need that; a failure leaves this function, and the caller
// goes on.
void saveArtifact(QWidget& widget, const std::string& name) {
    widget.show();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

Theme themeFor(Theme::Scheme scheme) { return Theme{Theme::Selection::defaultTheme, scheme, false}; }
const char* schemeName(Theme::Scheme scheme) { return scheme == Theme::Scheme::dark ? "dark" : "light"; }

// --- Toolbar contents --------------------------------------------------------------

// Columns: name, selection (listed or not), recording, archive presented;
// then whether the review group shows and New Recording shows and is
// enabled.
struct ToolbarCase {
    const char* name;
    // Null stands for no selection.
    const char* selection;
    bool listed;
    bool recording;
    bool archivePresented;
    bool reviewGroup;
    bool newRecordingShown;
    bool newRecordingEnabled;
};

// The review group needs a listed selection and no recording. New Recording shows while recording,
// over the archive or in a review, and is enabled in those cases unless a recording runs. So "m1",
// listed, gives all three, and a recording that starts then leaves the button shown but disabled.
// An unlisted selection counts as none: "gone" over the archive gives the same result as the
// archive alone.
const ToolbarCase toolbarCases[] = {
    {"NewRecordingSetup", nullptr, false, false, false, false, false, false},
    {"WhileRecording", nullptr, false, true, false, false, true, false},
    {"Archive", nullptr, false, false, true, false, true, true},
    {"Review", "m1", true, false, false, true, true, true},
    {"RecordingStartsDuringReview", "m1", true, true, false, false, true, false},
    {"UnlistedSelectionOverTheArchive", "gone", false, false, true, false, true, true},
    {"UnlistedSelectionAlone", "gone", false, false, false, false, false, false},
};

class ToolbarContentsTest : public testing::TestWithParam<ToolbarCase> {};

TEST_P(ToolbarContentsTest, FollowsTheScreen) {
    const ToolbarCase& c = GetParam();
    MainToolbarContents::Inputs inputs;
    // Guarded because a string must not be made from a null pointer.
    if (c.selection) {
        inputs.selection = c.selection;
    }
    inputs.selectionListed = c.listed;
    inputs.recording = c.recording;
    inputs.archivePresented = c.archivePresented;
    inputs.archiveSectionTitle = "Meetings";
    const MainToolbarContents contents = MainToolbarContents::of(inputs);
    EXPECT_EQ(contents.reviewGroup, c.reviewGroup);
    EXPECT_EQ(contents.newRecordingShown, c.newRecordingShown);
    EXPECT_EQ(contents.newRecordingEnabled, c.newRecordingEnabled);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Screens, ToolbarContentsTest, testing::ValuesIn(toolbarCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolbarTextsTest, HelpTextsNameTheMenuShortcutsAndTheTranscriptState) {
    MainToolbarContents::Inputs inputs;
    inputs.selection = "m1";
    inputs.selectionListed = true;
    inputs.archivePresented = false;
    // The section title goes into the back label as it is, so this expects "Back to Weekly
    // Digest".
    inputs.archiveSectionTitle = "Weekly Digest";
    MainToolbarContents contents = MainToolbarContents::of(inputs);
    EXPECT_EQ(contents.backLabel, "Back to Weekly Digest");
    EXPECT_EQ(contents.backHelp, "Back to Weekly Digest (Ctrl+[)");
    EXPECT_EQ(contents.transcriptLabel, "Hide Transcript");
    EXPECT_EQ(contents.transcriptHelp, "Hide the transcript (Ctrl+Shift+T)");
    EXPECT_EQ(contents.newRecordingHelp, "New Recording (Ctrl+N)");
    // The first half left this at its default, under which the transcript counts as shown. The
    // contents are a plain result of the inputs, so they have to be computed again after the
    // change.
    inputs.showsReviewTranscript = false;
    contents = MainToolbarContents::of(inputs);
    EXPECT_EQ(contents.transcriptLabel, "Show Transcript");
    EXPECT_EQ(contents.transcriptHelp, "Show the transcript (Ctrl+Shift+T)");
}

TEST(ToolbarTextsTest, TheReviewScreensActionsOnlyForTheMeetingShown) {
    MainToolbarContents::Inputs inputs;
    inputs.selection = "m1";
    inputs.selectionListed = true;
    EXPECT_FALSE(MainToolbarContents::of(inputs).reviewActions) << "nothing published yet";
    // The id is compared with the selection: "m0" against "m1" hides the actions, which keeps one
    // meeting's actions from being offered on another.
    inputs.reviewToolbarMeetingID = "m0";
    EXPECT_FALSE(MainToolbarContents::of(inputs).reviewActions) << "left over from the meeting before";
    EXPECT_TRUE(MainToolbarContents::of(inputs).reviewGroup) << "the other review items remain";
    inputs.reviewToolbarMeetingID = "m1";
    EXPECT_TRUE(MainToolbarContents::of(inputs).reviewActions);
}

// --- Problem alert ----------------------------------------------------------------------

TEST(ProblemAlertButtonsTest, ByRecovery) {
    // Without a recovery there is nothing to choose, so one button accepts the alert.
    EXPECT_EQ(problemAlertButtons(MirvakProblem::make("Can’t Start Recording", "x")),
              (std::vector<ProblemAlertButton>{{"OK", ProblemAlertButton::Role::accept}}));
    // A recovery offers the settings first and a cancel button in place of OK. The comparison of
    // vectors also fixes the order of the buttons.
    EXPECT_EQ(problemAlertButtons(MirvakProblem::make("Microphone Access Needed", "x",
                                                      MirvakProblem::Recovery{SetupPermission::microphone})),
              (std::vector<ProblemAlertButton>{{"Open Settings", ProblemAlertButton::Role::openSettings},
                                               {"Cancel", ProblemAlertButton::Role::cancel}}));
}

class MainWindowActionsTest : public test::ShellFixture {
protected:
    // Waits until the list holds as many entries as meetings says, so a test sets that count to
    // the number it added before calling this. EXPECT is used because the function returns a
    // value.
    std::unique_ptr<RecorderStore> makeListedStore() {
        auto store = makeStore();
        EXPECT_TRUE(processEventsUntil([&] { return store->entries().size() == meetings; }));
        return store;
    }
    // Finds a button by its exact text and returns null when there is none.
    QAbstractButton* alertButton(QMessageBox* box, const QString& text) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }
    // How many meetings the test has put in the library; zero suits tests that need no list.
    std::size_t meetings = 0;
};

// Columns: name, whether the problem offers to open the settings, the
// button pressed, whether the settings were opened.
struct AlertCase {
    const char* name;
    bool microphoneRecovery;
    const char* button;
    bool opensSettings;
};

TEST_F(MainWindowActionsTest, EachAlertButtonClearsTheProblemAndOnlyOpenSettingsOpensThem) {
    const AlertCase cases[] = {
        {"PlainOK", false, "OK", false},
        {"MicrophoneOpenSettings", true, "Open Settings", true},
        {"MicrophoneCancel", true, "Cancel", false},
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, so no problem or alert carries over from the row before.
        auto store = makeStore();
        QWidget content;
        // Declared inside the loop, so the count checked at the end belongs to this row alone.
        std::vector<SetupPermission> opened;
        MainWindowPresentations::Slots hooks;
        hooks.openSettings = [&](SetupPermission permission) { opened.push_back(permission); };
        MainWindowPresentations presentations(*store, &content, hooks);
        std::optional<MirvakProblem::Recovery> recovery;
        if (c.microphoneRecovery) {
            recovery = MirvakProblem::Recovery{SetupPermission::microphone};
        }
        store->setProblem(MirvakProblem::make("Microphone Access Needed", "Allow Mirvak to use the microphone.",
                                              recovery));
        // Read right after the problem is set: the alert opens within that call, without waiting
        // for the event loop.
        QMessageBox* box = presentations.problemAlert();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Microphone Access Needed");
        EXPECT_EQ(box->informativeText(), "Allow Mirvak to use the microphone.");
        QAbstractButton* button = alertButton(box, c.button);
        ASSERT_TRUE(button);
        button->click();
        // Lets the closing of the box finish before the alert is expected to be gone.
        QApplication::processEvents();
        EXPECT_FALSE(store->problem());
        EXPECT_FALSE(presentations.problemAlert());
        // Pressing Cancel clears the problem too, but must not open any settings.
        EXPECT_EQ(opened.size(), c.opensSettings ? 1u : 0u);
        if (c.opensSettings) {
            EXPECT_EQ(opened.front(), SetupPermission::microphone);
        }
    }
}

TEST_F(MainWindowActionsTest, WithoutASlotOpenSettingsOpensTheDesktopsSettingsForThePermission) {
    auto store = makeStore();
    // Makes the fixture's permissions report that the desktop's settings did not open, which leads
    // to the message checked at the end.
    permissions->settingsOpen = false;
    QWidget content;
    // With empty slots the request goes to the store's permissions and not to a hook.
    MainWindowPresentations presentations(*store, &content, {});
    store->setProblem(MirvakProblem::make("Microphone Access Needed", "Allow Mirvak to use the microphone.",
                                          MirvakProblem::Recovery{SetupPermission::microphone}));
    QAbstractButton* button = alertButton(presentations.problemAlert(), "Open Settings");
    ASSERT_TRUE(button);
    button->click();
    QApplication::processEvents();
    // The attempt is recorded even though it fails, and it names the permission taken from the
    // recovery.
    EXPECT_EQ(permissions->openedSettings, std::vector{SetupPermission::microphone});
    // No settings program: the setup says where to look instead.
    EXPECT_EQ(store->onboarding().problem(),
              "Your desktop’s settings could not open. Open them from the system menu, then choose Sound.");
}

TEST_F(MainWindowActionsTest, ASecondProblemReplacesTheFirstAndTheSameValueAgainIsSilent) {
    auto store = makeStore();
    QWidget content;
    MainWindowPresentations presentations(*store, &content, {});
    store->setProblem(MirvakProblem::make("Couldn’t Pause Recording", "first"));
    QMessageBox* first = presentations.problemAlert();
    ASSERT_TRUE(first);
    // Kept in a variable so that this very value can be set a second time below.
    const MirvakProblem second = MirvakProblem::make("Couldn’t Stop Recording", "second");
    store->setProblem(second);
    QMessageBox* shown = presentations.problemAlert();
    ASSERT_TRUE(shown);
    // Compared before the event loop runs, while the first box has yet to finish closing.
    EXPECT_NE(shown, first);
    EXPECT_EQ(shown->text(), "Couldn’t Stop Recording");
    EXPECT_EQ(shown->informativeText(), "second");
    QApplication::processEvents(); // the first box closes without clearing anything
    // Closing an alert normally clears the problem. A box that has been replaced must not do so,
    // or the second problem would vanish with the first.
    EXPECT_EQ(store->problem(), second);

    store->setProblem(second);
    EXPECT_EQ(presentations.problemAlert(), shown) << "the very same value opens no new alert";
    // A problem with the same texts is another problem: shown afresh.
    store->setProblem(MirvakProblem::make("Couldn’t Stop Recording", "second"));
    EXPECT_NE(presentations.problemAlert(), shown);
}

TEST_F(MainWindowActionsTest, DismissingTheAlertInOneWindowClearsItInEvery) {
    auto store = makeStore();
    QWidget one;
    QWidget two;
    // Both are bound to the same store, as two main windows would be, so one problem opens an
    // alert in each.
    MainWindowPresentations first(*store, &one, {});
    MainWindowPresentations second(*store, &two, {});
    store->setProblem(MirvakProblem::make("Problem While Recording", "x"));
    ASSERT_TRUE(first.problemAlert());
    ASSERT_TRUE(second.problemAlert());
    // Pressed in the first window only. The second alert has to close because the store's problem
    // was cleared.
    alertButton(first.problemAlert(), "OK")->click();
    QApplication::processEvents();
    EXPECT_FALSE(store->problem());
    EXPECT_FALSE(first.problemAlert());
    EXPECT_FALSE(second.problemAlert());
}

TEST_F(MainWindowActionsTest, AlertPicturesWithAndWithoutRecovery) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        QApplication::setPalette(themeFor(scheme).windowPalette());
        auto store = makeStore();
        QWidget content;
        content.resize(600, 400);
        MainWindowPresentations presentations(*store, &content, {});
        store->setProblem(MirvakProblem::make("Couldn’t Move to Trash", "The meeting folder could not be moved."));
        saveArtifact(*presentations.problemAlert(), std::string("alert-plain-") + schemeName(scheme) + ".png");
        // Replaces the plain alert, so the next picture takes the box that problemAlert returns
        // now.
        store->setProblem(MirvakProblem::make("Microphone Access Needed",
                                              "Allow Mirvak to use the microphone in Settings, then choose an input.",
                                              MirvakProblem::Recovery{SetupPermission::microphone}));
        saveArtifact(*presentations.problemAlert(), std::string("alert-recovery-") + schemeName(scheme) + ".png");
        // Clears the problem while the content and its presentations still exist.
        store->setProblem(std::nullopt);
    }
}

// --- Rename sheet and new-collection popover ----------------------------------------

TEST_F(MainWindowActionsTest, TheRenameSheetNeverOpensOverTheReviewOfItsMeeting) {
    addMeeting("Reviewed");
    addMeeting("Other", -3600);
    meetings = 2;
    auto store = makeListedStore();
    // The cases use ids and no titles, so it does not matter which of the two meetings is listed
    // first.
    const ArchiveEntry reviewed = store->entries().at(0);
    const ArchiveEntry other = store->entries().at(1);

    // Columns: name, selection, pending rename, sheet item.
    struct Case {
        const char* name;
        std::optional<std::string> selection;
        std::optional<ArchiveEntry> pending;
        std::optional<std::string> item;
    };
    // The sheet is held back when the pending meeting is also the selected, listed one, because
    // its review is on screen. With the first meeting selected and the second pending, the item is
    // the second; with "gone" selected no review is open, so the first is offered. With nothing
    // pending there is no item.
    const Case cases[] = {
        {"SelectedAndListed", reviewed.id(), reviewed, std::nullopt},
        {"OtherMeeting", reviewed.id(), other, other.id()},
        {"NoSelection", std::nullopt, reviewed, reviewed.id()},
        {"UnlistedSelection", std::string("gone"), reviewed, reviewed.id()},
        {"NothingPending", reviewed.id(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set for every row, empty ones included, so nothing is left from the row
        // before.
        store->setSelection(c.selection);
        store->setPendingRenameEntry(c.pending);
        const std::optional<ArchiveEntry> item = renameSheetItem(*store);
        // Compares the ids as optionals, so a missing item and a wrong item both fail.
        EXPECT_EQ(item ? std::optional(item->id()) : std::nullopt, c.item);
    }
}

TEST_F(MainWindowActionsTest, TheRenameSheetOpensFromItsValueAndClosingItClearsTheValue) {
    addMeeting("Planning");
    meetings = 1;
    auto store = makeListedStore();
    QWidget content;
    std::vector<std::string> asked;
    MainWindowPresentations::Slots hooks;
    // Records which entry was asked for and returns a plain dialog. The content widget becomes its
    // parent and so its Qt owner.
    hooks.renameSheet = [&](RecorderStore&, const ArchiveEntry& entry, QWidget* parent) {
        asked.push_back(entry.id());
        return new QDialog(parent);
    };
    MainWindowPresentations presentations(*store, &content, hooks);
    store->setPendingRenameEntry(store->entries().front());
    ASSERT_TRUE(presentations.renameSheet());
    // One id in the list: the sheet was requested once, for the pending entry.
    EXPECT_EQ(asked, std::vector<std::string>{store->entries().front().id()});
    // Dismissing the dialog must also clear the store's value, or the sheet would still be due.
    presentations.renameSheet()->reject();
    QApplication::processEvents();
    EXPECT_FALSE(store->pendingRenameEntry());
    EXPECT_FALSE(presentations.renameSheet());
}

TEST_F(MainWindowActionsTest, ARenameNoSheetCanAnswerIsDroppedSoMeetingsStillOpen) {
    addMeeting("Planning");
    meetings = 1;
    auto store = makeListedStore();
    QWidget content;
    // No slot is given, so there is nothing that could build a rename sheet.
    MainWindowPresentations presentations(*store, &content, MainWindowPresentations::Slots{});
    store->beginRename(store->entries().front());
    // Still pending right after the call; it is dropped when events are processed, not inside
    // beginRename.
    ASSERT_TRUE(store->pendingRenameEntry());
    QApplication::processEvents();
    EXPECT_FALSE(store->pendingRenameEntry());
    // With the rename dropped, the selection can change again and a meeting can be opened.
    EXPECT_TRUE(store->canChangeSelection());
}

TEST_F(MainWindowActionsTest, ARecordingThatStartsClosesTheNewCollectionPopover) {
    addMeeting("Planning");
    meetings = 1;
    auto store = makeListedStore();
    QWidget content;
    content.resize(600, 400);
    MainWindowPresentations::Slots hooks;
    // A bare widget is enough, since the test checks when the popover exists and not what it
    // holds.
    hooks.newCollectionPopover = [](RecorderStore&, const ArchiveEntry&, QWidget* parent) {
        return new QWidget(parent);
    };
    MainWindowPresentations presentations(*store, &content, hooks);
    store->setPendingNewCollectionEntry(store->entries().front());
    ASSERT_TRUE(presentations.newCollectionPopover());
    // The reservation alone counts as the start of a recording, so no capture is needed to close
    // the popover.
    store->reserveStart();
    QApplication::processEvents();
    // The pending entry goes along with the popover, so it cannot open again by itself.
    EXPECT_FALSE(store->pendingNewCollectionEntry());
    EXPECT_FALSE(presentations.newCollectionPopover());
}

// --- Toolbar and Trash in a window ------------------------------------------------------

class MainWindowToolbarTest : public MainWindowActionsTest {
protected:
    // The meetings are added before the store is made, so they are there for it to list. There are
    // two waits because the store can exist before its list is filled. ASSERT works here, unlike
    // in a constructor, and a failure keeps the test body from running with a null store.
    void SetUp() override {
        first = addMeeting("Weekly planning with the design team");
        addMeeting("Customer call", -3600);
        meetings = 2;
        preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
        startup = std::make_unique<RecordingLibraryStartup>(
            preparation, [this](const fs::path& root) { return makeStore(root); });
        startup->prepare();
        preparation->release();
        ASSERT_TRUE(processEventsUntil([&] { return startup->store() != nullptr; }));
        store = startup->store();
        ASSERT_TRUE(processEventsUntil([&] { return store->entries().size() == meetings; }));
    }
    std::unique_ptr<MainWindow> makeWindow() {
        auto window = std::make_unique<MainWindow>(*startup, MainWindowSlots{}, themeFor(Theme::Scheme::light));
        // The unique_ptr owns the window, so Qt must not delete it on closing as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1180, 780);
        return window;
    }
    // Looks the entry up by folder, so a test does not depend on the order of the list. The result
    // refers into the store's list, so use it before the list changes. It throws because ASSERT
    // cannot be used in a function that returns a value.
    const ArchiveEntry& entryAt(const fs::path& folder) {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.directory == folder) {
                return entry;
            }
        }
        throw std::runtime_error("not listed");
    }
    // Folder of the first meeting, the one the Trash test moves and brings back.
    fs::path first;
    std::shared_ptr<test::GatedPreparation> preparation;
    std::unique_ptr<RecordingLibraryStartup> startup;
    // Borrowed from startup, which has to stay alive while it is used.
    RecorderStore* store = nullptr;
};

TEST_F(MainWindowToolbarTest, MoveToTrashShowsOneOverlayReturnsToTheArchiveAndUndoBringsItBack) {
    auto window = makeWindow();
    store->setSelection(entryAt(first).id());
    // Lets the toolbar follow the new selection before its actions are read.
    QApplication::processEvents();
    MainToolbar& toolbar = *window->toolbar();
    ASSERT_TRUE(toolbar.trashAction()->isVisible());
    ASSERT_TRUE(toolbar.trashAction()->isEnabled());

    toolbar.trashAction()->trigger();
    // The move has begun but not finished when trigger returns, so the overlay and the disabled
    // action can be seen in between.
    EXPECT_TRUE(store->isTrashingMeeting());
    EXPECT_TRUE(window->presentations()->trashOverlay()->isVisibleTo(window.get()));
    EXPECT_FALSE(toolbar.trashAction()->isEnabled());
    // The method is called directly because the disabled action would swallow a trigger. It must
    // not start a second move, which the single undo step below confirms.
    toolbar.moveToTrash(); // a second press while the move runs
    ASSERT_TRUE(processEventsUntil([&] { return !store->isTrashingMeeting(); }));
    EXPECT_FALSE(window->presentations()->trashOverlay()->isVisibleTo(window.get()));
    // Once the move is over, the folder has left the library, its entry is gone and the window is
    // back at the archive with no selection.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(store->entries().size(), 1u);
    EXPECT_FALSE(store->selection());
    EXPECT_TRUE(store->archivePresented());
    EXPECT_FALSE(toolbar.contents().reviewGroup);
    EXPECT_FALSE(store->problem());

    ASSERT_EQ(window->undoStack()->count(), 1) << "one move, one undo step";
    // The undo action is found by its object name, and its text puts "Undo" before the registered
    // name.
    auto* undo = window->findChild<QAction*>("undo");
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->text(), "Undo Move to Trash");
    undo->trigger();
    // Waits for both the folder and the list, since the folder can be back on disk before the
    // store lists it.
    ASSERT_TRUE(processEventsUntil([&] { return fs::exists(first) && store->entries().size() == 2; }));
    EXPECT_FALSE(window->undoStack()->canRedo()) << "nothing is registered for redo";
}

TEST_F(MainWindowToolbarTest, TheTranscriptToggleIsStoredInTheSettingsFile) {
    auto window = makeWindow();
    store->setSelection(store->entries().front().id());
    QApplication::processEvents();
    QAction* toggle = window->toolbar()->transcriptAction();
    EXPECT_EQ(toggle->text(), "Hide Transcript");
    toggle->trigger();
    // The text changes within the trigger, with no event loop in between.
    EXPECT_EQ(toggle->text(), "Show Transcript");
    // Read through a new UserDefaults on the file, so the value must have been written and not
    // just held in memory.
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").boolean("review.showsTranscript"), false);
}

TEST_F(MainWindowToolbarTest, BackAndNewRecordingMoveTheWindowOnlyWhenNotRecording) {
    auto window = makeWindow();
    store->setSelection(store->entries().front().id());
    QApplication::processEvents();
    window->toolbar()->backAction()->trigger();
    EXPECT_FALSE(store->selection());
    EXPECT_TRUE(store->archivePresented());
    window->toolbar()->newRecordingAction()->trigger();
    EXPECT_FALSE(store->archivePresented());

    // Goes back to the archive first, so that a newRecording that wrongly went ahead would be seen
    // leaving it.
    store->showArchive();
    store->reserveStart();
    QApplication::processEvents();
    EXPECT_FALSE(window->toolbar()->newRecordingAction()->isEnabled());
    // Called past the disabled action, so the method has to refuse by itself while a start is
    // reserved.
    window->toolbar()->newRecording();
    EXPECT_TRUE(store->archivePresented()) << "nothing changes while recording";
}

TEST_F(MainWindowToolbarTest, PicturesOfTheToolbarAndTheTrashOverlay) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        QApplication::setPalette(themeFor(scheme).windowPalette());
        // The window is new for each scheme and built after the palette is set; the store is
        // shared by both passes.
        auto window = makeWindow();
        store->showArchive();
        QApplication::processEvents();
        saveArtifact(*window, std::string("toolbar-archive-") + schemeName(scheme) + ".png");
        store->setSelection(entryAt(first).id());
        QApplication::processEvents();
        saveArtifact(*window, std::string("toolbar-review-") + schemeName(scheme) + ".png");
        // No meeting is being moved, so the overlay has to be shown by hand. It is made visible
        // again after the refresh, so the picture does not depend on what the refresh decides, and
        // raised above the rest of the content.
        window->presentations()->trashOverlay()->show();
        window->presentations()->refresh();
        window->presentations()->trashOverlay()->setVisible(true);
        window->presentations()->trashOverlay()->raise();
        saveArtifact(*window, std::string("trash-overlay-") + schemeName(scheme) + ".png");
        // Leaves the review, so the next pass starts from the archive.
        store->showArchive();
    }
}

TEST(UndoStackRegistrarTest, UndoRunsTheHandlerOnceAndAGoneStackTakesNothing) {
    // A raw pointer, because the test deletes the stack itself while the registrar is still alive.
    auto* stack = new QUndoStack;
    UndoStackRegistrar registrar(stack);
    int undone = 0;
    registrar.registerUndo("Move to Trash", [&] { ++undone; });
    EXPECT_EQ(stack->undoText(), "Move to Trash");
    EXPECT_EQ(undone, 0) << "registering does not run anything";
    stack->undo();
    EXPECT_EQ(undone, 1);
    // QUndoStack normally offers a redo after an undo. Here the handler runs one way, so nothing
    // may be left to redo.
    EXPECT_FALSE(stack->canRedo());
    delete stack;
    // The registrar has to notice that its stack is gone. The handler is neither kept nor run, so
    // the count stays at 1.
    registrar.registerUndo("Move to Trash", [&] { ++undone; });
    EXPECT_EQ(undone, 1);
}

} // namespace
} // namespace mirvak
