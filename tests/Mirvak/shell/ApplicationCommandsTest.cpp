// The menu bar's commands: enabling from the recorder and the focused
// review, the mark-moment item, and the menus of a real main window.
#include "Mirvak/recorder/FeedUpdateEngine.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/shell/ApplicationCommands.h"
#include "Mirvak/archive/ArchiveCommandKeys.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "MirvakCore/archive/transcripts/TranscriptFind.h"
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchiveOrganizationSheets.h"
#include "Mirvak/archive/ArchiveSaveSearchView.h"
#include "Mirvak/archive/ArchiveSearchField.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MarkMomentMenuButton.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "tests/Mirvak/shell/ShellFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QListWidget>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// The enabled state of each action line, by name.
std::map<std::string, bool> enabling(const std::vector<MenuEntry>& entries) {
    // Entries of other kinds are skipped, so an item that isn't an action never appears in the
    // map. If two actions shared a name, the later one would overwrite the earlier. Callers read
    // the result with operator[], which yields false for a name that isn't there, so a missing
    // action and a disabled one look the same that way.
    std::map<std::string, bool> result;
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::action) {
            result[entry.name] = entry.enabled;
        }
    }
    return result;
}

// Columns: name, recorder situation (none, idle, starting, recording,
// paused), window selected; then New Recording…, Start Recording, Stop
// Recording enabled, and whether the mark-moment item exists.
struct CommandCase {
    // Becomes the last part of the test's name, so it has to be unique within the table and keep
    // to letters, digits and underscores.
    const char* name;
    // Compared as text in the test body, where "none" and "idle" are the two values told apart;
    // starting, recording and paused lead to the same facts.
    const char* situation;
    bool windowSelected;
    bool newRecording;
    bool startRecording;
    bool stopRecording;
    bool markMomentShown;
};

// Start Recording needs both an idle recorder and a selected window, so IdleWithWindow is the one
// row where it is enabled. New Recording needs no window. Stop Recording goes with the three busy
// situations, starting included, so a start can be called off before it has become a recording.
const CommandCase commandCases[] = {
    {"NoRecorder", "none", false, false, false, false, false},
    {"NoRecorderWithWindow", "none", true, false, false, false, false},
    {"Idle", "idle", false, true, false, false, true},
    {"IdleWithWindow", "idle", true, true, true, false, true},
    {"Starting", "starting", true, false, false, true, true},
    {"Recording", "recording", false, false, false, true, true},
    {"RecordingWithWindow", "recording", true, false, false, true, true},
    {"Paused", "paused", true, false, false, true, true},
};

class CommandEnablingTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandEnablingTest, FileMenu) {
    const CommandCase& c = GetParam();
    ApplicationCommands::Facts facts;
    facts.hasRecorder = std::string(c.situation) != "none";
    // For "paused" this gives true, since a recorder exists and is not idle; for "none" the first
    // operand already makes it false, so no recorder never counts as recording.
    facts.recording = facts.hasRecorder && std::string(c.situation) != "idle";
    facts.windowSelected = c.windowSelected;
    const auto entries = ApplicationCommands::fileMenu(facts, {});
    // Not const, because operator[] below inserts a false entry for a name it doesn't find.
    auto enabled = enabling(entries);
    EXPECT_EQ(enabled["newRecording"], c.newRecording);
    EXPECT_EQ(enabled["startRecording"], c.startRecording);
    EXPECT_EQ(enabled["stopRecording"], c.stopRecording);
    // Presence is asked with count(), since the item is left out of the menu, not disabled, when
    // there is no recorder. Reading enabled["markMoment"] before this line would insert the name
    // and make the count 1 in every row.
    EXPECT_EQ(enabled.count("markMoment") == 1, c.markMomentShown);
    // Quick Open… right after New Recording…, once the recorder exists.
    EXPECT_EQ(enabled["quickOpen"], facts.hasRecorder);
    // These positions count every entry, separators too. The first four places must therefore stay
    // New Recording, Quick Open, Start and Stop in every situation, even without a recorder.
    EXPECT_EQ(entries[1].name, "quickOpen");
    EXPECT_EQ(entries[1].title, "Quick Open\u2026");
    EXPECT_EQ(entries[0].shortcut.toString().toStdString(), "Ctrl+N");
    EXPECT_EQ(entries[1].shortcut.toString().toStdString(), "Ctrl+K");
    EXPECT_EQ(entries[2].shortcut.toString().toStdString(), "Ctrl+Shift+R");
    EXPECT_EQ(entries[3].shortcut.toString().toStdString(), "Ctrl+Alt+R");

    // Updates: never while recording, never without the controller's yes.
    for (bool canCheck : {false, true}) {
        // The facts of the row are reused with just this one changed. In the Idle row the check is
        // disabled for false and enabled for true; in the Recording row it stays disabled for
        // both, as true && true && false is false.
        facts.canCheckForUpdates = canCheck;
        auto application = enabling(ApplicationCommands::applicationMenu(facts, {}));
        EXPECT_EQ(application["checkForUpdates"], canCheck && facts.hasRecorder && !facts.recording);
        EXPECT_TRUE(application["about"]) << "About works before the library is ready";
    }
}

// The lambda turns the row's name into the suffix, giving tests such as
// Situations/CommandEnablingTest.FileMenu/IdleWithWindow, which can be picked out with a filter.
INSTANTIATE_TEST_SUITE_P(Situations, CommandEnablingTest, testing::ValuesIn(commandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Columns: name, can mark a moment, review note offered; label, enabled.
struct MarkCase {
    const char* name;
    bool canMark;
    bool reviewNote;
    const char* label;
    bool enabled;
};

// When both are possible, marking the moment wins over the review note, so the label changes to
// the note's in the Reviewing row alone. With neither, the item keeps its usual label and is
// disabled.
const MarkCase markCases[] = {
    {"RecordingAndReviewing", true, true, "Mark Moment", true},
    {"Recording", true, false, "Mark Moment", true},
    {"Reviewing", false, true, "Add Note at Playhead", true},
    {"Neither", false, false, "Mark Moment", false},
};

class MarkMomentItemTest : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkMomentItemTest, LabelAndEnabling) {
    const MarkCase& c = GetParam();
    EXPECT_EQ(MarkMomentMenuButton::label(c.canMark, c.reviewNote), c.label);
    EXPECT_EQ(MarkMomentMenuButton::enabled(c.canMark, c.reviewNote), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(States, MarkMomentItemTest, testing::ValuesIn(markCases),
                         [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// Columns: name, key, command, control, option, shift; the key sequence.
struct ShortcutCase {
    const char* name;
    const char* key;
    bool command, control, option, shift;
    const char* sequence;
};

// Command maps to Meta, control to Ctrl and option to Alt. A key of several characters counts by
// its first, so "xy" with option gives Alt+X. In "Ctrl++" the first plus is the separator and the
// second is the key itself.
const ShortcutCase shortcutCases[] = {
    {"EmptyKeyIsM", "", false, true, false, false, "Ctrl+M"},
    {"ControlOnly", "k", false, true, false, false, "Ctrl+K"},
    {"CommandIsSuper", "m", true, false, false, false, "Meta+M"},
    {"AllModifiers", "j", true, true, true, true, "Meta+Ctrl+Alt+Shift+J"},
    {"FirstCharacterOnly", "xy", false, false, true, false, "Alt+X"},
    {"NoModifiers", "m", false, false, false, false, "M"},
    {"Punctuation", ",", false, true, false, true, "Ctrl+Shift+,"},
    {"Plus", "+", false, true, false, false, "Ctrl++"},
};

class MomentShortcutTest : public testing::TestWithParam<ShortcutCase> {};

TEST_P(MomentShortcutTest, KeySequence) {
    const ShortcutCase& c = GetParam();
    // Filled by position, so the order of the row's four flags has to match the order of the
    // shortcut's members.
    const MomentShortcut shortcut{c.key, c.command, c.control, c.option, c.shift};
    // Qt names Super "Meta" and puts it first; the palette shows the
    // shortcut's own display text ("Ctrl+Alt+Shift+Super+J").
    EXPECT_EQ(MarkMomentMenuButton::shortcut(shortcut).toString().toStdString(), c.sequence);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, MomentShortcutTest, testing::ValuesIn(shortcutCases),
                         [](const testing::TestParamInfo<ShortcutCase>& info) { return std::string(info.param.name); });

class MainWindowMenusTest : public test::ShellFixture {};

// Searches the window's descendants by object name and returns null if there is none. Tests look
// an item up again at each use where it can come and go, as the mark-moment item does once the
// library is ready.
QAction* findAction(QWidget& window, const char* name) { return window.findChild<QAction*>(name); }

TEST_F(MainWindowMenusTest, TheMenuBarFollowsTheRecorderAndTheFocusedReview) {
    addMeeting("Weekly sync");
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    // Declared before the window that is built on it, so it is destroyed after the window.
    RecordingLibraryStartup startup(preparation, [this](const std::filesystem::path& root) { return makeStore(root); });
    MainWindow window(startup, MainWindowSlots{}, Theme{});
    // The window lives on the stack; with delete-on-close set, closing it would delete an object
    // that was not created with new.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_GE(menus.size(), 3);
    EXPECT_EQ(menus[0]->text().toStdString(), "Mirvak");
    EXPECT_EQ(menus[1]->text().toStdString(), "&File");
    EXPECT_EQ(menus[2]->text().toStdString(), "&Edit");

    // Before the library is ready: About only, no mark-moment item.
    ASSERT_TRUE(findAction(window, "about"));
    EXPECT_TRUE(findAction(window, "about")->isEnabled());
    EXPECT_FALSE(findAction(window, "newRecording")->isEnabled());
    // The item must be absent here, unlike its neighbours, which exist but are disabled.
    EXPECT_FALSE(findAction(window, "markMoment"));
    EXPECT_FALSE(findAction(window, "copyLinkToCurrentTime")->isEnabled());

    // Preparation is held until release(), which is what let the checks above see the window
    // without a library. The store then arrives through the event loop, so it has to be waited
    // for.
    startup.prepare();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return startup.store() && !startup.store()->entries().empty(); }));
    // Valid just because the wait above succeeded: a failed ASSERT leaves the test before this
    // dereference. The same wait makes sure that entries().front() has something to return.
    RecorderStore& store = *startup.store();
    ASSERT_TRUE(findAction(window, "markMoment"));
    EXPECT_EQ(findAction(window, "markMoment")->shortcut().toString().toStdString(), "Ctrl+M");
    EXPECT_TRUE(findAction(window, "newRecording")->isEnabled());

    // Selecting a meeting shows its review, which serves the copy commands.
    store.setSelection(store.entries().front().id());
    // The review appears some time after the selection is set, so the item is polled, not checked
    // at once.
    ASSERT_TRUE(processEventsUntil([&] { return findAction(window, "copyLinkToCurrentTime")->isEnabled(); }));
    EXPECT_EQ(findAction(window, "copyMarkdownLinkToCurrentTime")->shortcut().toString().toStdString(),
              "Ctrl+Alt+Shift+C");

    // A review note makes the item "Add Note at Playhead".
    int notes = 0;
    // The fixture's address serves as the publisher's identity, and withdraw(this) below takes
    // back what was published under it. The menu item is checked straight after, with no events
    // processed, so it must follow the focused values synchronously.
    window.focusedValues()->publish(ReviewKeys::note, this, ReviewNoteCommand{[&] { ++notes; }});
    EXPECT_EQ(findAction(window, "markMoment")->text().toStdString(), "Add Note at Playhead");
    findAction(window, "markMoment")->trigger();
    EXPECT_EQ(notes, 1);
    window.focusedValues()->withdraw(this);
    // With the note gone and nothing being recorded, the item is in the "Neither" state of
    // markCases: present but disabled.
    EXPECT_FALSE(findAction(window, "markMoment")->isEnabled());

    // "New Recording…" leaves the review for the recording screen.
    findAction(window, "newRecording")->trigger();
    // Selection and archive must be cleared by the time trigger() returns, while the review's copy
    // commands may go later, through the event loop.
    EXPECT_FALSE(store.selection());
    EXPECT_FALSE(store.archivePresented());
    ASSERT_TRUE(processEventsUntil([&] { return !findAction(window, "copyLinkToCurrentTime")->isEnabled(); }));

    // "Check for Updates…" runs the user's check; a copy without a feed
    // says why it could not check instead of doing nothing.
    std::vector<std::string> failures;
    // Installed before start() and the check, so that no failure can be reported without being
    // collected.
    store.updates().showCheckFailure = [&](const std::string& description) { failures.push_back(description); };
    store.updates().start();
    ASSERT_TRUE(processEventsUntil([&] { return findAction(window, "checkForUpdates")->isEnabled(); }));
    findAction(window, "checkForUpdates")->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(failures[0], FeedUpdateEngine::packageManagerMessage);

    // A reserved start counts as recording: only Stop is enabled.
    store.reserveStart();
    // A reservation alone must flip the menu, with no events processed in between. It is the
    // "Starting" row of commandCases, seen through a real window.
    EXPECT_FALSE(findAction(window, "newRecording")->isEnabled());
    EXPECT_TRUE(findAction(window, "stopRecording")->isEnabled());
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// Find in Transcript acts on the panel in front, else reveals a hidden
// transcript; Next and Previous need matches and follow the find model.
TEST_F(MainWindowMenusTest, FindInTranscriptGoesToThePanelOrRevealsAHiddenTranscript) {
    // The library is never prepared in this test, so the values published below are what drives
    // the Find items.
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    RecordingLibraryStartup startup(preparation, [this](const std::filesystem::path& root) { return makeStore(root); });
    MainWindow window(startup, MainWindowSlots{}, Theme{});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    FocusedValues& focused = *window.focusedValues();
    QAction* find = findAction(window, "find");
    QAction* next = findAction(window, "nextMatchingPassage");
    QAction* previous = findAction(window, "previousMatchingPassage");
    ASSERT_TRUE(find && next && previous);
    EXPECT_EQ(find->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    EXPECT_EQ(previous->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    EXPECT_FALSE(find->isEnabled()) << "no review in front";

    int reveals = 0;
    // Just the address is used, as the publisher's identity. The panel below gets its own, so
    // either can be withdrawn without touching the other.
    int review = 0;
    ReviewTranscriptCommand hidden;
    hidden.isShown = false;
    hidden.revealFind = [&] { ++reveals; };
    focused.publish(ReviewKeys::transcript, &review, hidden);
    ASSERT_TRUE(find->isEnabled()) << "a hidden transcript can be revealed";
    // Next and Previous need a find model with matches, which a hidden transcript doesn't offer.
    EXPECT_FALSE(next->isEnabled());
    find->trigger();
    EXPECT_EQ(reveals, 1);

    // A shown panel's find model takes the command; its matches enable
    // Next and Previous.
    TranscriptFindModel model(
        [](auto passages, std::string query, std::string locale, std::stop_token) {
            // The search runs right here and hands back a future that is already ready, so the
            // test needs no worker thread and no cancelling.
            std::promise<TranscriptFindResults> promise;
            promise.set_value(TranscriptFind::search(*passages, query, locale, [] {}));
            return promise.get_future();
        },
        "");
    int panel = 0;
    focused.publishModel(ReviewKeys::transcriptFind, &panel, &model);
    TranscriptUtterance first;
    first.id = "p1";
    first.text = "The budget is settled.";
    first.end = 2;
    // The copy keeps the text, so "budget" matches in both passages. Two matches are what Next and
    // Previous need in order to have somewhere to go.
    TranscriptUtterance second = first;
    second.id = "p2";
    second.start = 3;
    second.end = 5;
    const TranscriptDocument document("rev", "meeting", "app", "model", "en", {first, second});
    model.setQuery("budget");
    model.search(&document);
    // Although the future is ready at once, the result reaches the menu through the event loop.
    ASSERT_TRUE(processEventsUntil([&] { return next->isEnabled(); }));
    EXPECT_TRUE(previous->isEnabled());
    // Find asks the panel for focus by raising this counter, so the test compares it before and
    // after. The unchanged reveal count then shows that the panel took precedence over the hidden
    // transcript's command, which is still published.
    const std::int64_t requests = model.focusRequest();
    find->trigger();
    EXPECT_EQ(model.focusRequest(), requests + 1);
    EXPECT_EQ(reveals, 1);
    next->trigger();
    // Landing on p2 after one step shows that the search had left p1 as the current match. The
    // selection names the document's revision, "rev", as well as the passage.
    EXPECT_EQ(model.selection(), (TranscriptFindSelection{"rev", "p2"}));
    previous->trigger();
    EXPECT_EQ(model.selection(), (TranscriptFindSelection{"rev", "p1"}));

    // The review's own command was never withdrawn, so Find falls back to revealing the transcript
    // and the count goes from 1 to 2. The model is declared after the window and so is destroyed
    // first; it has to be out of the focused values by then.
    focused.withdraw(&panel);
    EXPECT_FALSE(next->isEnabled());
    find->trigger();
    EXPECT_EQ(reveals, 2);
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// The menu bar's order, and the toolbar's search field leaving for the
// new-recording screen: its suggestion list (a window of its own) outlives
// the call that hid it, since callers hold the top-level widgets across it.
TEST_F(MainWindowMenusTest, MenuOrderAndTheSearchFieldLeavesLater) {
    addMeeting("Weekly sync");
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    RecordingLibraryStartup startup(preparation, [this](const std::filesystem::path& root) { return makeStore(root); });
    MainWindow window(startup, MainWindowSlots{}, Theme{});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    startup.prepare();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return startup.store() && window.toolbar(); }));
    startup.store()->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::meetings));
    startup.store()->showArchive();
    ASSERT_TRUE(processEventsUntil([&] { return window.toolbar()->searchField() != nullptr; }))
        << startup.store()->archivePresented() << " " << startup.store()->archiveSectionTitle();
    std::vector<std::string> titles;
    for (QAction* menu : window.menuBar()->actions()) {
        titles.push_back(menu->text().toStdString());
    }
    // Compares the whole bar, so an added, missing or moved menu fails here. The ampersands mark
    // the keyboard mnemonics and are part of the text.
    EXPECT_EQ(titles, (std::vector<std::string>{"Mirvak", "&File", "&Edit", "&View", "&Go", "&Meeting", "&Playback",
                                                "&Window", "&Help"}));

    // A QPointer turns null when its widget is destroyed, which lets the test tell a popup that is
    // merely hidden from one that is gone.
    QPointer<QWidget> popup = window.toolbar()->searchField()->suggestionsPopup();
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    ASSERT_TRUE(topLevels.contains(popup.data()));
    // The toolbar must drop its field before this call returns, while the popup must still exist:
    // topLevels holds plain pointers, which would dangle if the popup were deleted on the spot.
    ApplicationCommands::newRecording(*startup.store());
    EXPECT_FALSE(window.toolbar()->searchField());
    EXPECT_TRUE(popup) << "still there for whoever holds the top-level widgets";
    ASSERT_TRUE(processEventsUntil([&] {
        // Qt holds deferred deletions back until control returns to a suitable event loop, and
        // processing events inside a test may not count as that. Sending them explicitly, for all
        // objects, lets the popup really go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup.isNull();
    }));
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// The toolbar field offers its focus to Find only while no organisation
// sheet of the browser is open and no rename or new collection waits.
TEST_F(MainWindowMenusTest, SearchFocusLeavesWhileAnOrganisationSheetIsOpen) {
    addMeeting("Weekly sync");
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    RecordingLibraryStartup startup(preparation, [this](const std::filesystem::path& root) { return makeStore(root); });
    MainWindow window(startup, MainWindowSlots{}, Theme{});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    startup.prepare();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return startup.store() && !startup.store()->entries().empty(); }));
    RecorderStore& store = *startup.store();
    store.setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::meetings));
    store.showArchive();
    FocusedValues& focused = *window.focusedValues();
    ArchiveBrowserView* browser = nullptr;
    // The browser is found inside the wait and kept for the steps below. Both of its focused
    // values must be there first, or the later waits for their absence could pass before they were
    // ever published.
    ASSERT_TRUE(processEventsUntil([&] {
        browser = window.findChild<ArchiveBrowserView*>();
        return browser && focused.value(ArchiveKeys::searchFocus) && focused.value(ArchiveKeys::viewMode);
    }));
    QAction* find = findAction(window, "find");
    EXPECT_EQ(find->text(), "Find in Meetings");
    EXPECT_TRUE(find->isEnabled());

    browser->workspace().setShowsSaveSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return !focused.value(ArchiveKeys::searchFocus); }));
    EXPECT_FALSE(find->isEnabled());
    ASSERT_TRUE(browser->organizationSheets().saveSearchSheet());
    // Cancelling the sheet must bring the focus offer back by itself, with no call to the
    // workspace to say that it has closed.
    browser->organizationSheets().saveSearchSheet()->reject();
    ASSERT_TRUE(processEventsUntil([&] { return focused.value(ArchiveKeys::searchFocus).has_value(); }));
    EXPECT_TRUE(find->isEnabled());

    store.beginRename(store.entries().front());
    ASSERT_TRUE(processEventsUntil([&] { return !focused.value(ArchiveKeys::searchFocus); }));
    // Clearing the pending entry ends the rename without a new name.
    store.setPendingRenameEntry(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return focused.value(ArchiveKeys::searchFocus).has_value(); }));

    // Over a review the archive's mode leaves the menu; the meeting comes.
    store.setSelection(store.entries().front().id());
    // Waits for both halves of the switch, the archive's value leaving and the review's arriving,
    // since the two items checked next depend on them.
    ASSERT_TRUE(processEventsUntil([&] { return !focused.value(ArchiveKeys::viewMode) && focused.value(ReviewKeys::meeting); }));
    EXPECT_FALSE(findAction(window, "viewAs:grid")->isEnabled());
    EXPECT_TRUE(findAction(window, "backToArchive")->isEnabled());
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// Ctrl+Delete is Move to Trash for the reviewed meeting, except in a text
// field, where it stays the field's own "delete word".
TEST_F(MainWindowMenusTest, CtrlDeleteInATextFieldDeletesAWord) {
    // Kept so the end of the test can check on disk that the meeting is still there.
    const std::filesystem::path folder = addMeeting("Weekly sync");
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    RecordingLibraryStartup startup(preparation, [this](const std::filesystem::path& root) { return makeStore(root); });
    MainWindow window(startup, MainWindowSlots{}, Theme{});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    startup.prepare();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return startup.store() && !startup.store()->entries().empty(); }));
    RecorderStore& store = *startup.store();
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only in the active window, so without this the wait for
    // hasFocus() below could run out.
    QApplication::setActiveWindow(&window);
    store.setSelection(store.entries().front().id());
    QAction* trash = findAction(window, "moveToTrash");
    // The shortcut must be live before the key is pressed; a disabled action would leave the key
    // to the field anyway, and the test would prove nothing.
    ASSERT_TRUE(processEventsUntil([&] { return trash->isEnabled(); }));

    // Owned by the window's content, which deletes it. Being inside the same window also puts it
    // within reach of the menu's shortcuts.
    auto* field = new QLineEdit("budget review", window.content());
    field->show();
    field->setFocus();
    // From position 0, deleting a word takes "budget" and the space after it, which leaves
    // "review".
    field->setCursorPosition(0);
    ASSERT_TRUE(processEventsUntil([&] { return field->hasFocus(); }));
    // Qt first offers such a key to the focused widget as a shortcut override; if the widget
    // accepts it, the key is delivered as ordinary typing and the menu action does not fire.
    QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "review");
    // Gives a queued move to the trash the chance to start, so the two checks below don't pass
    // merely by being early.
    QApplication::processEvents();
    EXPECT_FALSE(store.isTrashingMeeting());
    EXPECT_TRUE(std::filesystem::exists(folder));
}

} // namespace
} // namespace mirvak
