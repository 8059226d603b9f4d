// The archive browser over a real recorder, library and organisation file:
// its lists, states and actions, and pictures of each state.
#include "Mirvak/archive/TranscriptMatchDelegate.h"
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/archive/ArchiveGridView.h"
#include "Mirvak/archive/calendar/ArchiveCalendarView.h"
#include "Mirvak/archive/ArchiveListPresentation.h"
#include "Mirvak/archive/ArchiveTableModel.h"
#include "Mirvak/archive/ArchiveTableView.h"
#include "Mirvak/archive/ArchiveTimelineView.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/search-views/SavedNoteSearchResultRow.h"
#include "Mirvak/search-views/SavedNoteSearchResultsView.h"
#include "Mirvak/search-views/SemanticIndexStatusView.h"
#include "Mirvak/search-views/SemanticSearchModePicker.h"
#include "Mirvak/search-views/SemanticSearchResultsView.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/archive/ArchiveFixture.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/FocusedNodes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Content = ArchiveBrowserRules::Content;
using Kind = ArchiveSection::Kind;

// Keeps the order of the entries, so a comparison with the result checks the order as well as the
// membership.
std::vector<std::string> titles(const SharedArchiveEntries& entries) {
    std::vector<std::string> result;
    for (const SharedArchiveEntry& entry : entries) {
        result.push_back(entry->displayTitle());
    }
    return result;
}

// Builds a hit by hand, without an index. Track, source and utterance values are the same in each,
// so two hits differ by meeting, start and text. A start of 65 appears in the row as "1:05", and
// the source "microphone" as "Microphone".
TranscriptSearchHit hitIn(const ArchiveEntry& entry, const std::string& text, double start) {
    return TranscriptSearchHit{entry.id(), entry.meeting.title(), entry.directory, "T1", "microphone", "U1",
                               start, start + 2, text};
}

// The registry and the mode live in the fixture because the browser is built on both and must not
// outlive them. Tests create the store before the browser for the same reason: locals are
// destroyed in reverse order, so the browser goes first.
class ArchiveBrowserViewTest : public test::ArchiveFixture {
protected:
    // Three meetings, newest first: a budget review, a design critique to
    // which Grace Hopper was invited, a hiring sync; "Design" holds the
    // critique, "Empty" nothing.
    std::unique_ptr<RecorderStore> makeLibrary() {
        // The falling offsets fix the order that the tests index by: `entries()[0]` is the budget
        // review, `[1]` the critique and `[2]` the hiring sync. A meeting added between them would
        // shift these indexes.
        addMeeting("Quarterly budget review", 0);
        addMeeting("Design critique", -3600, [](Meeting& meeting) {
            CalendarEvent event;
            event.title = "Critique";
            CalendarAttendee grace;
            grace.name = "Grace Hopper";
            grace.email = "grace@example.com";
            event.attendees = {grace};
            meeting.calendarEvent = event;
        });
        addMeeting("Hiring sync", -7200);
        // The construction's catalog refresh searches again when it ends,
        // which clears the transcript matches a test sets: it ends first.
        // Watched from before the first event is served, as it may end in
        // the same pass of the event loop as the listing.
        waitForListing = false;
        auto store = makeStore();
        // Restored at once, so that a later `makeStore()` in the same test waits for its listing
        // again.
        waitForListing = true;
        bool refreshed = false;
        {
            // The connection's context object. The lambda writes to a local through a reference,
            // while the store lives on after this function; the end of this scope cuts the
            // connection before that local is gone.
            QObject watching;
            // Only a signal with false counts, and the flag then stays set: a later signal with
            // true does not undo it.
            QObject::connect(store.get(), &RecorderStore::searchScheduled, &watching,
                             [&refreshed](bool refreshingSavedNotes) { refreshed = refreshed || !refreshingSavedNotes; });
            // The listing and the refresh may end in either order, so both are awaited together.
            EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded() && refreshed; }));
        }
        // The file can be written only now, because it names the critique by its id, which is
        // taken from the finished listing.
        writeCollections({{"C-DESIGN", "Design", {store->entries()[1].id()}}, {"C-EMPTY", "Empty", {}}});
        store->loadOrganization();
        // Both questions are asked, since "loaded" could also hold from an earlier load while the
        // one just started is still running.
        EXPECT_TRUE(processEventsUntil([&] { return store->organizationLoaded() && !store->organizationLoading(); }));
        return store;
    }
    std::unique_ptr<ArchiveBrowserView> makeBrowser(RecorderStore& store) {
        // The browser reads and writes the mode through these two functions. A test may therefore
        // set `mode` directly and have the next refresh follow it, or click a mode button and find
        // the choice in `mode`.
        auto browser = std::make_unique<ArchiveBrowserView>(
            store, registry, ArchiveBrowserView::ModeBinding{[this] { return mode; }, [this](ArchiveViewMode m) { mode = m; }});
        browser->resize(900, 700);
        // Changes and filters go through the workspace, so no test gets the browser before its
        // workspace has loaded.
        EXPECT_TRUE(processEventsUntil([&] { return browser->workspace().isLoaded(); }));
        return browser;
    }
    // Delivers what is queued, then redraws at once instead of leaving that to a later turn of the
    // loop. It does not wait for background work; tests use `processEventsUntil` for that before
    // they call it.
    static void settle(ArchiveBrowserView& browser) {
        QApplication::processEvents();
        browser.refresh();
    }
    // Leaves traces for the steps that follow: the browser stays shown, and the application keeps
    // the dark palette, which is set last.
    void picture(ArchiveBrowserView& browser, const std::string& name) {
        for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            const Theme theme{Theme::Selection::defaultTheme, scheme, false};
            QApplication::setPalette(theme.windowPalette());
            browser.show();
            settle(browser);
            const std::string file = name + (scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png");
            // A failed assertion in a helper returns from the helper only. The test is marked as
            // failed, but its remaining steps still run.
            ASSERT_TRUE(browser.grab().save(QString::fromStdString(test::testArtifact(file).string()), "PNG"));
        }
    }

    ArchiveWorkspaceRegistry registry;
    ArchiveViewMode mode = ArchiveViewMode::timeline;
};

// The steps share one store and one browser and build on each other: the text "roadmap" and the
// favourites filter, once set, hold to the end.
TEST_F(ArchiveBrowserViewTest, ListsFollowTheTextTheModeAndTheOrganisationFilter) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    const ArchiveEntry budget = store->entries()[0];
    const ArchiveEntry critique = store->entries()[1];

    // An attendee's name finds the meeting whose title lacks it.
    store->setSearch("grace");
    settle(*browser);
    EXPECT_EQ(titles(browser->lists().visibleEntries), std::vector<std::string>{"Design critique"});
    EXPECT_EQ(browser->countLabel()->text(), "1 meeting · Stored on this computer");

    // Meaning mode with blank text lists as exact mode does.
    store->semanticSearch().setMode(ArchiveSearchMode::meaning);
    store->setSearch("   ");
    settle(*browser);
    EXPECT_FALSE(browser->lists().meaningSearchActive);
    EXPECT_EQ(browser->lists().visibleEntries.size(), 3u);
    // Back to exact mode, because the transcript matches checked next are hidden while a meaning
    // search is active.
    store->semanticSearch().setMode(ArchiveSearchMode::exact);

    // A transcript-only match: no meeting listed, the match below. The
    // store's own search for the text ends first: its answer would replace
    // the match set here.
    store->setSearch("roadmap");
    ASSERT_TRUE(processEventsUntil([&] { return !store->transcriptSearchPending(); }));
    store->setSearchHits({hitIn(budget, "the roadmap slips a quarter", 65)});
    settle(*browser);
    EXPECT_EQ(browser->content(), Content::noResults);
    EXPECT_EQ(browser->emptyState()->title()->text(), "No matching meetings");
    EXPECT_FALSE(browser->transcriptMatches()->isHidden());
    ASSERT_EQ(browser->transcriptMatchList()->count(), 1);
    // The row's spoken text joins title, time, source and passage in one string, as the visible
    // parts are drawn by the delegate and not by child widgets. 65 seconds read as 1:05.
    EXPECT_EQ(browser->transcriptMatchList()->item(0)->data(Qt::AccessibleTextRole).toString(),
              "Quarterly budget review, 1:05 · Microphone: the roadmap slips a quarter");
    // Title, passage and caption each in its own style, the words marked.
    QListWidgetItem* match = browser->transcriptMatchList()->item(0);
    EXPECT_EQ(match->data(TranscriptMatchDelegate::titleRole).toString(), "Quarterly budget review");
    EXPECT_EQ(match->data(TranscriptMatchDelegate::textRole).toString(), "the roadmap slips a quarter");
    EXPECT_EQ(match->data(TranscriptMatchDelegate::captionRole).toString(), "1:05 · Microphone");
    // The cast gives null if the list has another delegate, and the assertion stops the test
    // before the pointer is used.
    auto* rows = dynamic_cast<TranscriptMatchDelegate*>(browser->transcriptMatchList()->itemDelegate());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->query(), "roadmap");

    // Favorites hides another meeting's matches but keeps the favourite's.
    bool applied = false;
    // The change is saved asynchronously. The callback hands on its result, so a failed save
    // leaves `applied` false and the wait below fails instead of passing unnoticed.
    browser->workspace().apply(ArchiveWorkspaceChange::favorite(critique.id(), true), [&](bool ok) { applied = ok; });
    ASSERT_TRUE(processEventsUntil([&] { return applied; }));
    browser->favoritesButton()->click();
    // The store is given both hits; it is the browser's own list that drops the budget review,
    // which is no favourite.
    store->setSearchHits({hitIn(budget, "roadmap", 5), hitIn(critique, "roadmap", 9)});
    settle(*browser);
    ASSERT_EQ(browser->lists().transcriptMatches.size(), 1u);
    EXPECT_EQ(browser->lists().transcriptMatches[0].meetingID, critique.id());
    // The note shows because an organisation filter (favourites) and a text that is not blank
    // ("roadmap") are both in force.
    EXPECT_FALSE(browser->truncationNote()->isHidden());
    picture(*browser, "archive-browser-no-results-with-matches");

    // Choosing the match opens it 3 s early.
    browser->transcriptMatchList()->itemClicked(browser->transcriptMatchList()->item(0));
    EXPECT_EQ(store->selection(), critique.id());
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_DOUBLE_EQ(store->playbackRequest()->start, 6);
}

// A match row kept reading as focused once its meeting went to the Trash
// and the matches were made anew: two focused nodes at once.
TEST_F(ArchiveBrowserViewTest, OneNodeOfTheMatchesReadsAsFocusedAsTheyChange) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    const ArchiveEntry budget = store->entries()[0];
    const ArchiveEntry critique = store->entries()[1];
    store->setSearch("roadmap");
    ASSERT_TRUE(processEventsUntil([&] { return !store->transcriptSearchPending(); }));
    store->setSearchHits({hitIn(budget, "the roadmap slips", 5), hitIn(critique, "a roadmap for the critique", 9)});
    // Widgets take the keyboard focus only in an active window, so the browser is shown and
    // activated before any case moves the focus.
    browser->show();
    QApplication::setActiveWindow(browser.get());
    settle(*browser);
    QListWidget* matches = browser->transcriptMatchList();
    ASSERT_EQ(matches->count(), 2);
    QAbstractButton* elsewhere = browser->favoritesButton();
    const QAccessibleInterface* button = QAccessible::queryAccessibleInterface(elsewhere);
    const std::string buttonNode = test::focusedNode(button->text(QAccessible::Name), button->role());

    // Columns: case, what is done, the nodes then focused (none given:
    // one node, wherever the browser put the focus).
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> focused;
    };
    // The expected texts are read while this array is built, before any case runs and with both
    // rows in place. The text of row 0 still fits the third case because the second case gives the
    // budget hit again with the same start and words.
    const Case cases[] = {
        {"the second match",
         [&] {
             matches->setFocus();
             matches->setCurrentRow(1);
         },
         {test::focusedNode(matches->item(1)->data(Qt::AccessibleTextRole).toString(), QAccessible::ListItem)}},
        // Ctrl+Delete moves the meeting to the Trash: its match goes and
        // the matches are made anew.
        {"its meeting moved to the Trash",
         [&] {
             // The listing after the Trash refreshes the catalog, which
             // searches again once it has ended: hits given before that
             // search would be cleared by it (the list hidden, the focus
             // moved on), however late a busy machine lets it come.
             bool refreshed = false;
             QObject watching;
             QObject::connect(store.get(), &RecorderStore::searchScheduled, &watching,
                              [&refreshed](bool refreshingSavedNotes) { refreshed = refreshed || !refreshingSavedNotes; });
             bool done = false;
             store->moveToTrash(critique, nullptr, [&] { done = true; });
             // First the row of the trashed meeting has to go. The hits are set again only after
             // the next wait, when no search is left that could replace them.
             ASSERT_TRUE(processEventsUntil([&] { return done && matches->count() == 1; }));
             // The Trash searches again, over no index here: the matches
             // that search would find are given as before.
             ASSERT_TRUE(processEventsUntil([&] { return refreshed && !store->transcriptSearchPending(); }));
             store->setSearchHits({hitIn(budget, "the roadmap slips", 5)});
             ASSERT_TRUE(processEventsUntil([&] { return matches->count() == 1 && matches->isVisible(); }));
         },
         {}},
        {"the remaining match",
         [&] {
             matches->setFocus();
             matches->setCurrentRow(0);
             ASSERT_TRUE(processEventsUntil([&] { return matches->hasFocus(); }));
         },
         {test::focusedNode(matches->item(0)->data(Qt::AccessibleTextRole).toString(), QAccessible::ListItem)}},
        {"the focus moved on", [&] { elsewhere->setFocus(); }, {buttonNode}},
    };
    // The order of the cases matters: each starts from the rows and the focus that the one before
    // left behind.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.act();
        settle(*browser);
        const std::vector<std::string> focused =
            test::focusedNodes(QAccessible::queryAccessibleInterface(browser.get()));
        // With names given, the focused nodes must match them exactly. Without names just the
        // number counts, and none at all fails as surely as two.
        if (!row.focused.empty()) {
            EXPECT_EQ(focused, row.focused);
            continue;
        }
        EXPECT_EQ(focused.size(), 1u) << testing::PrintToString(focused);
    }
}

// The saved-note matches come from the real search over the library's
// notes files: shown for any text in exact mode, restricted to the
// meetings the filters leave, hidden in meaning mode; a row opens its note.
TEST_F(ArchiveBrowserViewTest, SavedNoteMatchesFollowTheTextAndTheFilters) {
    auto store = makeLibrary();
    const ArchiveEntry budget = store->entries()[0];
    const ArchiveEntry critique = store->entries()[1];
    // The notes go into the meetings' own folders before the first search. One has a title and one
    // has none, yet both are found, and the search for "lisbon" in lower case shows that case does
    // not matter.
    MomentArtifacts::save({{"N1", 65, "Hotel", "Book the Lisbon hotel"}}, budget.directory, budget.id());
    MomentArtifacts::save({{"N2", 12, "", "Lisbon flights"}}, critique.directory, critique.id());
    auto browser = makeBrowser(*store);
    // Sets a text, waits until the store has finished its search of the notes, then redraws.
    // Without the wait the rows checked next could belong to the previous text.
    const auto searched = [&](const std::string& text) {
        store->setSearch(text);
        EXPECT_TRUE(processEventsUntil([&] { return !store->isSearchingSavedNotes(); }));
        settle(*browser);
    };
    EXPECT_TRUE(browser->savedNoteMatches()->isHidden());

    searched("lisbon");
    EXPECT_FALSE(browser->savedNoteMatches()->isHidden());
    // One reference serves the whole test, while `rows()` is asked again after each search because
    // the rows change with the text.
    SavedNoteSearchResultsView& panel = *browser->savedNoteResults();
    EXPECT_EQ(panel.headerLabel()->text(), "Saved notes (2)");
    ASSERT_EQ(panel.rows().size(), 2u);
    EXPECT_EQ(panel.rows()[0]->hit().meetingID, budget.id());
    picture(*browser, "archive-browser-saved-notes");

    // Text that finds no note still shows the section, saying so.
    searched("zanzibar");
    EXPECT_FALSE(browser->savedNoteMatches()->isHidden());
    EXPECT_EQ(panel.headerLabel()->text(), "Saved notes (0)");
    EXPECT_FALSE(panel.noMatchesLabel()->isHidden());

    // Favorites keeps the favourite's note only.
    bool applied = false;
    browser->workspace().apply(ArchiveWorkspaceChange::favorite(critique.id(), true), [&](bool ok) { applied = ok; });
    ASSERT_TRUE(processEventsUntil([&] { return applied; }));
    browser->favoritesButton()->click();
    // The text has to be set again, since the step before left "zanzibar" in place. Of the two
    // notes found earlier, the filter now leaves the critique's.
    searched("lisbon");
    ASSERT_EQ(panel.rows().size(), 1u);
    EXPECT_EQ(panel.rows()[0]->hit().meetingID, critique.id());

    store->semanticSearch().setMode(ArchiveSearchMode::meaning);
    settle(*browser);
    EXPECT_TRUE(browser->savedNoteMatches()->isHidden());
    // The text is still "lisbon", so the return to exact mode alone brings the section back. This
    // is an assertion and not an expectation because the click below needs a row.
    store->semanticSearch().setMode(ArchiveSearchMode::exact);
    settle(*browser);
    ASSERT_FALSE(browser->savedNoteMatches()->isHidden());

    // A click opens the meeting's review asking for the note.
    browser->show();
    settle(*browser);
    // The favourites filter is still on, so row 0 is the critique's note "N2" and not the budget
    // review's.
    QTest::mouseClick(panel.rows()[0], Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return store->selection().has_value(); }));
    EXPECT_EQ(store->selection(), critique.id());
    ASSERT_TRUE(store->momentReviewRequest());
    EXPECT_EQ(store->momentReviewRequest()->markerID, "N2");
}

TEST_F(ArchiveBrowserViewTest, AnEmptyCollectionDiffersFromOneFilteredOutInEveryMode) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    for (ArchiveViewMode each : allArchiveViewModes) {
        SCOPED_TRACE(std::string(toString(each)));
        // Sets the mode behind the browser's back; the refresh in `settle` picks it up through the
        // binding. The button path has a test of its own.
        mode = each;
        // The turn before ended with "no such words" as the text, so it is cleared before the
        // empty collection is checked.
        store->setSearch("");
        store->setArchiveSection(ArchiveSection::collection("C-EMPTY"));
        settle(*browser);
        EXPECT_EQ(browser->content(), Content::collectionEmpty);
        EXPECT_FALSE(browser->addMeetingsButton()->isHidden());
        store->setArchiveSection(ArchiveSection::collection("C-DESIGN"));
        store->setSearch("no such words");
        settle(*browser);
        // "Design" holds the critique, so the section is not empty and just the text hides its
        // row. The calendar keeps its presentation here, although it gave way to the message for
        // the empty collection above.
        EXPECT_EQ(browser->content(), each == ArchiveViewMode::calendar ? Content::presentation : Content::noResults);
    }
    store->setSearch("");
    store->setArchiveSection(ArchiveSection::collection("C-EMPTY"));
    // The loop leaves the last mode in place; the picture is taken in a fixed one.
    mode = ArchiveViewMode::timeline;
    picture(*browser, "archive-browser-empty-collection");
}

TEST_F(ArchiveBrowserViewTest, EveryModeListsTheRowsAndOpensOneWithItsList) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    for (ArchiveViewMode each : allArchiveViewModes) {
        SCOPED_TRACE(std::string(toString(each)));
        // No `settle` follows: the click itself must store the mode through the binding and put
        // the new presentation in place.
        browser->modeButton(each)->click();
        EXPECT_EQ(mode, each);
        if (each == ArchiveViewMode::timeline) {
            // Each mode has its own view class, and the cast gives null for a different one. The
            // check thus proves that the right view stands there, besides allowing its rows to be
            // counted.
            auto* timeline = dynamic_cast<ArchiveTimelineView*>(browser->presentation());
            ASSERT_NE(timeline, nullptr);
            EXPECT_EQ(timeline->total(), 3);
            continue;
        }
        if (each == ArchiveViewMode::grid) {
            auto* grid = dynamic_cast<ArchiveGridView*>(browser->presentation());
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->sortedEntries().size(), 3u);
            continue;
        }
        if (each == ArchiveViewMode::table) {
            auto* table = dynamic_cast<ArchiveTableView*>(browser->presentation());
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->model()->rowCount(), 3);
            // Row 2 is the oldest meeting, so this checks the order of the table as well as its
            // size.
            EXPECT_EQ(table->model()->index(2, 0).data().toString(), "Hiring sync");
            continue;
        }
        auto* calendar = dynamic_cast<ArchiveCalendarView*>(browser->presentation());
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->entries().size(), 3u);
    }
    // The table (the last mode) opens its second row, newest first.
    auto* table = dynamic_cast<ArchiveTableView*>(browser->presentation());
    ASSERT_NE(table, nullptr);
    // Opening a row does three things: it selects the meeting in the store, hands over the list
    // for stepping through reviews, and notes the row's meeting in the browser's bindings.
    table->openRow(1);
    EXPECT_EQ(store->selection(), store->entries()[1].id());
    ASSERT_TRUE(store->reviewSequence());
    EXPECT_EQ(browser->bindings().tableSelection, store->entries()[1].id());
}

// The view modes are one Tab stop, as an exclusive group is (the arrows
// move within it), and the stop is the chosen mode: a screen reader that
// Tab brings there hears the mode that shows, not the segment that last
// had the focus.
TEST_F(ArchiveBrowserViewTest, TheViewModesAreOneTabStopAtTheChosenMode) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    browser->show();
    browser->activateWindow();
    settle(*browser);
    // Tab reached the group once, at its first segment.
    browser->modeButton(ArchiveViewMode::calendar)->setFocus(Qt::TabFocusReason);
    // The fixture starts in timeline, so the first click chooses the mode that already shows. The
    // last one returns to it from the calendar, so the first segment is tested both as the
    // starting choice and as a new one.
    for (ArchiveViewMode chosen : {ArchiveViewMode::timeline, ArchiveViewMode::grid, ArchiveViewMode::table,
                                   ArchiveViewMode::calendar, ArchiveViewMode::timeline}) {
        SCOPED_TRACE(std::string(toString(chosen)));
        browser->modeButton(chosen)->click();
        settle(*browser);
        for (ArchiveViewMode each : allArchiveViewModes) {
            // The focus policy is a set of bits, and strong focus contains the Tab bit. Testing
            // that bit accepts each policy that Tab can reach, where a comparison with one value
            // would not.
            EXPECT_EQ((browser->modeButton(each)->focusPolicy() & Qt::TabFocus) != 0, each == chosen)
                << toString(each);
        }
        // Back from the control after the group (the search's "Exact"):
        // the stop is the chosen segment, which names its mode and reads
        // checked.
        QAbstractButton* exact = nullptr;
        for (QAbstractButton* button : browser->findChildren<QAbstractButton*>()) {
            if (button->text() == "Exact") {
                exact = button;
            }
        }
        ASSERT_NE(exact, nullptr);
        exact->setFocus(Qt::TabFocusReason);
        // Backtab is Shift+Tab. Moving backwards enters the group from its far end, where the
        // nearest segment is not necessarily the chosen one.
        QTest::keyClick(exact, Qt::Key_Backtab);
        // Asks the window and not the application for its focus widget, which gives an answer even
        // if the window system has not made the window active.
        QWidget* stop = browser->window()->focusWidget();
        ASSERT_EQ(stop, browser->modeButton(chosen));
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(stop);
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->text(QAccessible::Name).toStdString(), archiveViewModeTitle(chosen));
        EXPECT_TRUE(told->state().checked);
    }
}

// The grid's and the table's marks follow the organisation file, and the
// table opens its selected row with Return.
TEST_F(ArchiveBrowserViewTest, GridAndTableFollowTheWorkspaceMarks) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    browser->show();
    const std::string budget = store->entries()[0].id();
    browser->modeButton(ArchiveViewMode::grid)->click();
    auto* grid = dynamic_cast<ArchiveGridView*>(browser->presentation());
    ASSERT_NE(grid, nullptr);
    // Lets the grid lay out its cards first, so that the plain height taken next is a real one to
    // compare with.
    QApplication::processEvents();
    const double plain = grid->cardRect(0).height();
    bool applied = false;
    browser->workspace().apply(ArchiveWorkspaceChange::favorite(budget, true), [&](bool ok) { applied = ok; });
    ASSERT_TRUE(processEventsUntil([&] { return applied; }));
    // Card 0 is the budget review, the newest meeting. No `settle` runs after the save: the grid
    // has to follow the change by itself.
    EXPECT_GT(grid->cardRect(0).height(), plain); // the marks' line

    browser->modeButton(ArchiveViewMode::table)->click();
    auto* table = dynamic_cast<ArchiveTableView*>(browser->presentation());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->model()->index(0, 0).data(ArchiveTableModel::favoriteRole).toBool());
    // Reset before it is used again; left true, it would end the next wait at once, before the
    // mark is removed.
    applied = false;
    browser->workspace().apply(ArchiveWorkspaceChange::favorite(budget, false), [&](bool ok) { applied = ok; });
    ASSERT_TRUE(processEventsUntil([&] { return applied; }));
    EXPECT_FALSE(table->model()->index(0, 0).data(ArchiveTableModel::favoriteRole).toBool());

    table->table()->setFocus();
    // Row 2 matches `entries()[2]` only because the table lists the newest first, as the store
    // does.
    table->table()->selectRow(2);
    QTest::keyClick(table->table(), Qt::Key_Return);
    EXPECT_EQ(store->selection(), store->entries()[2].id());
    ASSERT_TRUE(store->reviewSequence());
    // The sequence holds the whole list and not just the opened meeting, so the review can move on
    // to its neighbours.
    EXPECT_EQ(store->reviewSequence()->meetings.size(), 3u);
}

TEST_F(ArchiveBrowserViewTest, ClearSearchAndFiltersKeepsTheModeAndTheStoredDays) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    const Date from{1'700'000'000}, through{1'700'500'000};
    store->semanticSearch().setMode(ArchiveSearchMode::meaning);
    store->setArchiveFrom(from);
    store->setArchiveThrough(through);
    store->setArchiveDatesEnabled(true);
    store->setArchiveProvider(MeetingProvider::zoom);
    store->setSearch("budget");
    ArchiveWorkspaceFilter filter;
    filter.favoritesOnly = true;
    filter.tag = "q3";
    browser->workspace().setFilter(filter);
    settle(*browser);
    // Provider, dates, favourites and tag make 4. The text "budget" and the meaning mode are in
    // force as well but do not count as filters.
    EXPECT_EQ(browser->filtersButton()->text(), "Filters (4)");
    EXPECT_FALSE(browser->tagChip()->isHidden());

    ArchiveBrowserRules::clearSearchAndFilters(*store, browser->workspace());
    settle(*browser);
    EXPECT_EQ(store->search(), "");
    EXPECT_FALSE(store->archiveProvider());
    EXPECT_FALSE(store->archiveDatesEnabled());
    // Just the switch for the dates is turned off. The two days stay, so switching it on again
    // brings back the same range.
    EXPECT_EQ(store->archiveFrom(), from);
    EXPECT_EQ(store->archiveThrough(), through);
    EXPECT_EQ(store->semanticSearch().mode(), ArchiveSearchMode::meaning);
    EXPECT_EQ(browser->workspace().filter(), ArchiveWorkspaceFilter{});
    EXPECT_EQ(browser->filtersButton()->text(), "Filters");
    EXPECT_TRUE(browser->tagChip()->isHidden());
}

TEST_F(ArchiveBrowserViewTest, NewRecordingLeavesTheArchiveUnlessRecording) {
    // No meeting is added here, unlike in `makeLibrary`, so the library is empty and the message
    // offers its button.
    auto store = makeStore();
    auto browser = makeBrowser(*store);
    EXPECT_EQ(browser->content(), Content::noMeetings);
    picture(*browser, "archive-browser-empty-library");
    // A reservation is enough to count as recording for this rule, so no real recorder has to
    // start. With it held, the click must leave the archive where it is.
    store->reserveStart();
    browser->emptyState()->action()->click();
    EXPECT_TRUE(store->archivePresented());
    // The reservation is given back by the value the store holds for it. After that the same
    // button, unchanged, leaves the archive.
    store->releaseStartReservation(store->startReservation());
    browser->emptyState()->action()->click();
    EXPECT_FALSE(store->archivePresented());
}

TEST_F(ArchiveBrowserViewTest, RetryIsDisabledExactlyWhileSaving) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    // The problem is set by hand; no file is damaged. That is why the save below can succeed and
    // clear it.
    browser->workspace().setProblem("Archive organization could not be read: The file is damaged.");
    settle(*browser);
    EXPECT_FALSE(browser->problemRow()->isHidden());
    EXPECT_TRUE(browser->retryButton()->isEnabled());
    picture(*browser, "archive-browser-problem-row");
    // Set whatever the outcome of the save, because it marks just the end of it. Success shows in
    // the problem row, which must be hidden afterwards.
    bool done = false;
    browser->workspace().apply(ArchiveWorkspaceChange::reviewLater(store->entries()[0].id(), true),
                               [&](bool) { done = true; });
    // Drawn at once: the repository may answer at the next turn of the loop.
    browser->refresh();
    EXPECT_TRUE(browser->workspace().isSaving());
    EXPECT_FALSE(browser->retryButton()->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    settle(*browser);
    EXPECT_TRUE(browser->problemRow()->isHidden()) << "a successful save clears the problem";
    EXPECT_TRUE(browser->retryButton()->isEnabled());
}

TEST_F(ArchiveBrowserViewTest, ApplyingASavedSearch) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    ArchiveSavedSearch saved;
    saved.id = "S1";
    saved.name = "Design with Grace";
    saved.query = "grace";
    saved.usesMeaning = true;
    saved.provider = MeetingProvider::meet;
    saved.fromDay = Date{1'700'000'000};
    saved.collectionID = "C-DESIGN";
    saved.filter.reviewLaterOnly = true;
    // Taken before the search is applied, to show that a day the search leaves out keeps its
    // stored value.
    const Date through = store->archiveThrough();

    // Gives the store a selection to lose: applying a search must clear it, which an empty
    // selection could not show.
    store->setSelection(store->entries()[0].id());
    ArchiveBrowserRules::applySavedSearch(*store, browser->workspace(), saved);
    EXPECT_EQ(store->archiveSection(), ArchiveSection::collection("C-DESIGN"));
    EXPECT_TRUE(store->archivePresented());
    EXPECT_FALSE(store->selection());
    EXPECT_EQ(store->search(), "grace");
    EXPECT_EQ(store->semanticSearch().mode(), ArchiveSearchMode::meaning);
    EXPECT_EQ(store->archiveProvider(), MeetingProvider::meet);
    EXPECT_FALSE(store->archiveDatesEnabled()) << "only one day is set";
    // The single day is stored even though the date filter stays off.
    EXPECT_EQ(store->archiveFrom(), *saved.fromDay);
    EXPECT_EQ(store->archiveThrough(), through);
    EXPECT_EQ(browser->workspace().filter(), saved.filter);

    // A collection that is gone changes nothing but the problem.
    ArchiveSavedSearch gone = saved;
    gone.collectionID = "C-GONE";
    gone.query = "other";
    ArchiveBrowserRules::applySavedSearch(*store, browser->workspace(), gone);
    EXPECT_EQ(browser->workspace().problem(), std::string(ArchiveBrowserRules::missingCollectionProblem));
    EXPECT_EQ(store->search(), "grace");
    EXPECT_EQ(store->archiveSection(), ArchiveSection::collection("C-DESIGN"));

    // While recording the section stays, the rest applies.
    ArchiveSavedSearch everywhere = saved;
    everywhere.collectionID.reset();
    everywhere.query = "budget";
    // Reserved only now, after the earlier searches were free to change the section. This search
    // names no collection, yet "Design" stays because of the reservation.
    store->reserveStart();
    ArchiveBrowserRules::applySavedSearch(*store, browser->workspace(), everywhere);
    EXPECT_EQ(store->archiveSection(), ArchiveSection::collection("C-DESIGN"));
    EXPECT_EQ(store->search(), "budget");
    // The problem left by the missing collection is gone: a search that applies clears it.
    EXPECT_FALSE(browser->workspace().problem());
}

TEST_F(ArchiveBrowserViewTest, AddMeetingsToACollectionFromItsHeader) {
    auto store = makeLibrary();
    // Set before the browser is built, so the browser opens on the collection and its header
    // offers the button.
    store->setArchiveSection(ArchiveSection::collection("C-DESIGN"));
    auto browser = makeBrowser(*store);
    browser->show();
    settle(*browser);
    browser->addMeetingsButton()->click();
    ASSERT_NE(browser->membershipSheet(), nullptr);
    EXPECT_TRUE(browser->organizationEditorPresented());
    // The box is found by its object name, "member:" followed by the meeting's id. The sheet has
    // to keep naming its boxes this way.
    auto* box = browser->membershipSheet()->findChild<QCheckBox*>(
        QString::fromStdString("member:" + store->entries()[2].id()));
    ASSERT_NE(box, nullptr);
    box->click();
    // The click alone saves; nothing in the sheet is confirmed. "Design" is the first collection
    // written and held the critique, so the hiring sync makes it 2. The check for an empty list
    // comes first because it guards the access to element 0.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& collections = store->organization().collections.collections;
        return !collections.empty() && collections[0].meetingIDs.size() == 2;
    }));
    settle(*browser);
    EXPECT_EQ(browser->countLabel()->text(), "2 meetings · Stored on this computer");
}

TEST_F(ArchiveBrowserViewTest, MeaningModeShowsTheIndexStatusAndSearchesTheFilteredMeetings) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    browser->show();
    settle(*browser);
    // The picker leads the search row; in exact mode no status shows.
    ASSERT_TRUE(browser->searchModePicker());
    // Positions mean something only once the window is shown and laid out, which is why `show` and
    // `settle` come first.
    EXPECT_LT(browser->searchModePicker()->geometry().x(), browser->filtersButton()->geometry().x());
    EXPECT_TRUE(browser->indexStatus()->isHidden());

    browser->searchModePicker()->meaningButton()->click();
    settle(*browser);
    EXPECT_EQ(store->semanticSearch().mode(), ArchiveSearchMode::meaning);
    EXPECT_FALSE(browser->indexStatus()->isHidden()) << "shown before any text is typed";
    // The status has been prepared for the listing the store holds now, not for an earlier one.
    EXPECT_EQ(browser->indexStatus()->preparedRevision(), store->archiveRevision());
    // Meaning mode without text still shows the meetings; the results take their place once there
    // is something to search for.
    EXPECT_EQ(browser->content(), Content::presentation);

    // A favourite narrows the scope of the meaning search too.
    bool applied = false;
    browser->workspace().apply(ArchiveWorkspaceChange::favorite(store->entries()[2].id(), true),
                               [&](bool ok) { applied = ok; });
    ASSERT_TRUE(processEventsUntil([&] { return applied; }));
    browser->favoritesButton()->click();
    store->setSearch("people we want to hire");
    settle(*browser);
    EXPECT_EQ(browser->content(), Content::meaningResults);
    ASSERT_TRUE(browser->meaningResults());
    EXPECT_FALSE(browser->meaningResults()->isHidden());
    // The key describes the search in progress, so query and scope can be checked without waiting
    // for an index or an answer.
    ASSERT_TRUE(browser->meaningResults()->runningKey());
    // One id of three: the filter is applied before the search and not to its results. The hiring
    // sync is the only favourite.
    EXPECT_EQ(browser->meaningResults()->runningKey()->scope, std::vector<std::string>{store->entries()[2].id()});
    EXPECT_EQ(browser->meaningResults()->runningKey()->query, "people we want to hire");
    EXPECT_TRUE(browser->transcriptMatches()->isHidden());
    picture(*browser, "archive-browser-meaning");

    // "Use Exact Search" and the picker both lead back to the meetings.
    store->semanticSearch().setMode(ArchiveSearchMode::exact);
    settle(*browser);
    EXPECT_TRUE(browser->meaningResults()->isHidden());
    EXPECT_TRUE(browser->indexStatus()->isHidden());
    // The mode was changed in the model and not by a click, so the checked button shows that the
    // picker follows the model.
    EXPECT_TRUE(browser->searchModePicker()->exactButton()->isChecked());
}

} // namespace
} // namespace mirvak
