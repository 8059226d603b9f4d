// The Trash screen over a real recorder and library: its three states, the
// search, the restore in progress, and the rules every trash control shares.
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/archive/ArchiveTrashButton.h"
#include "Mirvak/archive/ArchiveTrashListModel.h"
#include "Mirvak/archive/ArchiveTrashRules.h"
#include "Mirvak/archive/ArchiveTrashView.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "Mirvak/ui/ItemViewAccessible.h"
#include "Mirvak/ui/SkeletonListRows.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/archive/ArchiveFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The library's catalog, except that a restore waits until the test lets
// it finish: the restore in progress, held at will.
class HeldRestoreCatalog : public test::CountingCatalog {
public:
    using CountingCatalog::CountingCatalog;
    // Calls the real restore at once and holds back only its answer, so the store sees a restore
    // that is still running. The shared pointer lets the lambda call get(), which changes the
    // future, without being mutable. A future from std::async waits for its task when destroyed,
    // so a test that starts a restore has to set `release` before the end.
    std::future<std::optional<std::string>> restoreFromTrash(ArchiveEntry entry) override {
        auto restored = std::make_shared<std::future<std::optional<std::string>>>(
            CatalogService::restoreFromTrash(std::move(entry)));
        return std::async(std::launch::async, [this, restored] {
            released.wait();
            return restored->get();
        });
    }
    // Can be set only once; a second set_value would throw. After it, later restores through the
    // same catalog are no longer held.
    std::promise<void> release;
    // Made from `release`, so it must be declared after it: members are initialised in the order
    // of their declaration. Being shared, it can be waited on again by a second restore, which a
    // plain future would not allow.
    std::shared_future<void> released = release.get_future().share();
};

// Tests add their meetings first and then make the store, naming the titles that should already be
// in the Trash. Restores wait until the test sets the promise in heldCatalog, which is empty until
// a store has asked for its catalog service.
class ArchiveTrashViewTest : public test::ArchiveFixture {
protected:
    // A store over the library whose listed meetings `trashed` (by title)
    // were moved to the Trash before it started.
    std::unique_ptr<RecorderStore> makeStoreWithTrash(const std::vector<std::string>& trashed, bool wait = true) {
        {
            // A separate service does the moves, and get() waits for each one, so the Trash is
            // complete on disk before the store exists. Titles are compared exactly, blanks
            // included; two meetings with the same title would both be moved.
            CatalogService service{Archive(libraryRoot())};
            for (const auto& [directory, meeting] : Archive(libraryRoot()).sessions()) {
                if (std::find(trashed.begin(), trashed.end(), meeting.title()) != trashed.end()) {
                    service.moveToTrash(ArchiveEntry(directory, meeting)).get();
                }
            }
        }
        RecorderEnvironment held = environment();
        // Only the catalog factory of the environment is replaced. The same object goes into the
        // base fixture's `catalog`, which the tests read for its load count, and into heldCatalog,
        // which gives access to the promise.
        held.makeCatalogService = [this](const Archive& archive) {
            heldCatalog = std::make_shared<HeldRestoreCatalog>(archive);
            catalog = heldCatalog;
            return heldCatalog;
        };
        auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), held);
        // Without the wait the caller gets the store before its first load is known to have
        // finished, which the test of the loading rows needs.
        if (wait) {
            EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
        }
        return store;
    }

    // Both conditions are needed: organizationLoaded alone could already be true from an earlier
    // load while the new one is still running.
    static void loadOrganization(RecorderStore& store) {
        store.loadOrganization();
        ASSERT_TRUE(processEventsUntil([&] { return store.organizationLoaded() && !store.organizationLoading(); }));
    }

    // Reads the model's display text and not the meeting's stored title, so a blank title comes
    // back as the words shown for it. The order is that of the rows.
    static std::vector<std::string> shownTitles(ArchiveTrashView& view) {
        std::vector<std::string> titles;
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            titles.push_back(view.model()->index(row).data().toString().toStdString());
        }
        return titles;
    }

    // The fixed size keeps the pictures comparable, and the round of events lets the layout settle
    // before the grab.
    static void picture(ArchiveTrashView& view, const std::string& name) {
        view.resize(720, 420);
        view.show();
        QApplication::processEvents();
        ASSERT_TRUE(view.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }

    std::shared_ptr<HeldRestoreCatalog> heldCatalog;
};

TEST_F(ArchiveTrashViewTest, TheContentFollowsTheFirstLoadAndTheTrash) {
    addMeeting("Quarterly budget review");
    auto store = makeStoreWithTrash({}, false);
    // Before the store's first load of the Trash.
    ArchiveTrashView view(*store);
    // No events have been processed since the store was made, so the view is caught before a load
    // can have been reported to it.
    EXPECT_EQ(view.shownContent(), view.loadingRows());
    EXPECT_EQ(view.loadingRows()->accessibleName(), "Loading Trash");
    EXPECT_EQ(view.loadingRows()->count(), 4);
    picture(view, "archive-trash-loading.png");
    ASSERT_TRUE(processEventsUntil([&] { return store->organizationLoaded() && !store->organizationLoading(); }));
    EXPECT_EQ(view.shownContent(), view.emptyState());

    // "Refresh" loads again, and is disabled while the load runs.
    const int loads = catalog->organizationLoads;
    view.refreshButton()->click();
    // Checked without processing events in between: the click itself has to start the load and
    // disable the button, leaving no gap for a second click.
    EXPECT_TRUE(store->organizationLoading());
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return !store->organizationLoading(); }));
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    EXPECT_EQ(catalog->organizationLoads, loads + 1);
    EXPECT_EQ(view.shownContent(), view.emptyState());
    EXPECT_EQ(view.emptyState()->title()->text(), "Trash is empty");
    EXPECT_EQ(view.emptyState()->description()->text(),
              "Meetings you move to Trash will appear here. Restore returns them to the archive and their "
              "collections.");
    picture(view, "archive-trash-empty.png");

    // A move to Trash shows the list without a refresh.
    store->moveToTrash(store->entries().front(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !store->organization().trash.empty(); }));
    // The content shown is the widget that holds the list, not the list itself, hence the parent.
    EXPECT_EQ(view.shownContent(), view.list()->parentWidget());
    EXPECT_EQ(shownTitles(view), std::vector<std::string>{"Quarterly budget review"});
}

TEST_F(ArchiveTrashViewTest, TheSearchFiltersTitlesRegardlessOfCase) {
    addMeeting("design critique", 0);
    addMeeting("Hiring", -60);
    // A title of three spaces stands for the blank one; the list shows it as "Untitled meeting",
    // and the search below has to find it by those words.
    addMeeting("   ", -120);
    addMeeting("Budget review", -180);
    auto store = makeStoreWithTrash({"design critique", "Hiring", "   ", "Budget review"});
    loadOrganization(*store);
    ArchiveTrashView view(*store);
    ASSERT_EQ(view.model()->rowCount(), 4);
    EXPECT_EQ(view.searchField()->placeholderText(), "Search Trash");

    // search, the titles listed (in the store's order, sorted here)
    struct Case {
        const char* name;
        const char* search;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"empty lists all", "", {"Budget review", "Hiring", "Untitled meeting", "design critique"}},
        {"capitals find lower case", "DESIGN", {"design critique"}},
        {"a blank title is found as its display title", "untitled MEET", {"Untitled meeting"}},
        {"a single space matches titles with a space", " ", {"Budget review", "Untitled meeting", "design critique"}},
        {"nothing found is an empty list, not the empty state", "zzz", {}},
    };
    // The cases run one after another in the same view, so each search also has to replace the
    // filter of the one before. For " " the list keeps three of four rows: "Hiring" has no space,
    // while the blank title counts through its display title. A search that trimmed its text would
    // list all four.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        view.searchField()->setText(QString::fromUtf8(each.search));
        std::vector<std::string> titles = shownTitles(view);
        // Sorting goes by byte value, which puts capitals before small letters; that is why
        // "design critique" comes last in the expected lists.
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, each.titles);
        // Holds for "zzz" too: the Trash still has meetings, so a search without results keeps the
        // list in place.
        EXPECT_EQ(view.shownContent(), view.list()->parentWidget());
    }
    // With the search cleared, the picture shows all four rows again.
    view.searchField()->clear();
    picture(view, "archive-trash-list.png");
}

TEST_F(ArchiveTrashViewTest, ARestoreShowsItsProgressAndHoldsEveryRestore) {
    addMeeting("Design critique", 0);
    addMeeting("Hiring sync", -60);
    auto store = makeStoreWithTrash({"Design critique", "Hiring sync"});
    loadOrganization(*store);
    ArchiveTrashView view(*store);
    ASSERT_EQ(view.model()->rowCount(), 2);
    // The order of the two rows is not assumed; the other row is then 1 - row.
    const int row = shownTitles(view)[0] == "Hiring sync" ? 0 : 1;
    // Path, id and the other title are copied now, because the row is gone from the model once the
    // restore is done.
    const fs::path trashed = view.model()->entry(row).directory;
    const std::string meetingID = view.model()->entry(row).id();
    const std::string staying = shownTitles(view)[1 - row];
    view.resize(720, 420);
    view.show();
    QApplication::processEvents();

    // Clicked where its "Restore" is drawn.
    QListView* list = view.list();
    const QRect rect = list->visualRect(view.model()->index(row));
    // "Restore" is drawn at the row's trailing end, not a widget of its own, so the click goes to
    // the viewport 30 pixels in from the right edge. The row's rectangle is known only because the
    // view was shown and laid out above.
    const QPoint restore(rect.right() - 30, rect.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, restore);
    // The store names the running restore by the meeting's folder in the Trash, not by the
    // meeting's id.
    ASSERT_EQ(store->restoringMeetingID(), trashed.string());
    // Only the clicked row reports progress, while both rows have their "Restore" disabled.
    for (int each = 0; each < 2; ++each) {
        SCOPED_TRACE(each);
        const QModelIndex index = view.model()->index(each);
        EXPECT_EQ(index.data(ArchiveTrashListModel::restoringRole).toBool(), each == row);
        EXPECT_FALSE(index.data(ArchiveTrashListModel::restoreEnabledRole).toBool());
    }
    picture(view, "archive-trash-restoring.png");
    // A second restore meanwhile is not started.
    view.restore(1 - row);
    // The store still names the first folder, so the call neither started a restore nor replaced
    // the running one.
    EXPECT_EQ(store->restoringMeetingID(), trashed.string());

    // Nor from the keyboard.
    view.list()->setCurrentIndex(view.model()->index(1 - row));
    QTest::keyClick(view.list(), Qt::Key_Return);
    EXPECT_EQ(store->restoringMeetingID(), trashed.string());

    // Lets the held answer through; the store can take it only when events are processed, so the
    // next line waits for it.
    heldCatalog->release.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return !store->restoringMeetingID(); }));
    ASSERT_FALSE(store->problem()) << store->problem()->title << ": " << store->problem()->message;
    EXPECT_EQ(shownTitles(view), std::vector<std::string>{staying});
    EXPECT_TRUE(view.model()->index(0).data(ArchiveTrashListModel::restoreEnabledRole).toBool());
    EXPECT_FALSE(fs::exists(trashed));
    // The restored meeting is looked up by its id, since its folder is no longer the one it had in
    // the Trash.
    const auto listed = std::find_if(store->entries().begin(), store->entries().end(),
                                     [&](const ArchiveEntry& entry) { return entry.id() == meetingID; });
    ASSERT_NE(listed, store->entries().end());
    EXPECT_TRUE(fs::exists(listed->directory / "manifest.json"));

    // Return on the remaining row restores it.
    view.list()->setCurrentIndex(view.model()->index(0));
    QTest::keyClick(view.list(), Qt::Key_Return);
    // The promise was set above, so this second restore is not held. The id is set by the key
    // press itself, before events are processed.
    EXPECT_TRUE(store->restoringMeetingID());
    ASSERT_TRUE(processEventsUntil([&] { return store->organization().trash.empty() && !store->restoringMeetingID(); }));
}

// A screen reader finds each row by its title with its drawn "Restore" as
// a button inside it, and pressing that button restores the meeting; while
// a restore runs the buttons say they are disabled and do nothing.
TEST_F(ArchiveTrashViewTest, EachRowsRestoreIsAButtonForAssistiveTechnologies) {
    addMeeting("Design critique", 0);
    addMeeting("Hiring sync", -60);
    auto store = makeStoreWithTrash({"Design critique", "Hiring sync"});
    loadOrganization(*store);
    ArchiveTrashView view(*store);
    view.resize(720, 420);
    view.show();
    QApplication::processEvents();

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // Proves that the project's own interface answers for the list and not Qt's standard one for
    // item views.
    EXPECT_NE(dynamic_cast<ItemViewAccessible*>(list), nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), "Trash");
    ASSERT_EQ(list->childCount(), 2);
    const int row = shownTitles(view)[0] == "Hiring sync" ? 0 : 1;
    QAccessibleInterface* item = list->child(row);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), "Hiring sync");
    // Index and parent have to lead back to where child() came from; assistive technologies walk
    // the tree in both directions.
    EXPECT_EQ(list->indexOfChild(item), row);
    EXPECT_EQ(item->parent(), list);
    ASSERT_EQ(item->childCount(), 1);
    QAccessibleInterface* restore = item->child(0);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->role(), QAccessible::Button);
    EXPECT_EQ(restore->text(QAccessible::Name), "Restore");
    EXPECT_EQ(restore->parent(), item);
    EXPECT_FALSE(restore->state().disabled);
    // Its rectangle is where the button is drawn: a click there restores.
    const QRect onScreen = restore->rect();
    EXPECT_TRUE(item->rect().contains(onScreen));
    // childAt takes screen coordinates and goes down one level at a time: the list answers with
    // the row, and the row with its button. The comparisons are by pointer, so the same interface
    // object must come back for the same element.
    EXPECT_EQ(list->childAt(onScreen.center().x(), onScreen.center().y()), item);
    EXPECT_EQ(item->childAt(onScreen.center().x(), onScreen.center().y()), restore);

    QAccessibleActionInterface* actions = restore->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The press starts the restore at once, so the store can be asked on the next line without
    // waiting.
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(store->restoringMeetingID(), view.model()->entry(row).directory.string());
    QAccessibleInterface* other = list->child(1 - row)->child(0);
    EXPECT_TRUE(other->state().disabled);
    // Pressed although it reports itself disabled: the action has to refuse by itself, and the
    // first restore stays the running one.
    other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(store->restoringMeetingID(), view.model()->entry(row).directory.string());

    heldCatalog->release.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return !store->restoringMeetingID(); }));
    // The rows changed: the list describes the one that is left.
    ASSERT_EQ(list->childCount(), 1);
    // The list is asked anew, because `item` and `restore` describe rows as they were before the
    // change. An index past the last row gives null.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Design critique");
    EXPECT_EQ(list->child(1), nullptr);
}

TEST(ArchiveTrashRulesTest, RestoreIsOfferedOnlyWhenNothingElseRuns) {
    // restoring meeting, trashing, recording, offered
    struct Case {
        const char* name;
        std::optional<std::string> restoring;
        bool trashing;
        bool recording;
        bool offered;
    };
    // Each of the three conditions is set alone against the idle case, so every one of them has to
    // be enough to withhold the restore.
    const std::vector<Case> cases = {
        {"idle", std::nullopt, false, false, true},
        {"a restore runs", "/library/.trash/meeting", false, false, false},
        {"a move to Trash runs", std::nullopt, true, false, false},
        {"a recording runs", std::nullopt, false, true, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ArchiveTrashRules::canRestore(each.restoring, each.trashing, each.recording), each.offered);
    }
}

TEST(ArchiveTrashRulesTest, TheSubtitleIsTheStartAndTheDuration) {
    Meeting meeting("Budget", 0, {{"mic", "Mic", "microphone"}});
    // Replaces the start given to the constructor with a known moment, which the expected text
    // spells out.
    meeting.startedAt = Date::parseISO8601("2026-03-05T14:30:00Z");
    Segment segment;
    segment.id = "s";
    segment.sourceID = "mic";
    segment.file = "s.mov";
    segment.duration = 125;
    meeting.segments.push_back(segment);
    const ArchiveEntry entry("/library/meeting", meeting);
    // Locale and time zone are passed in, so the result does not depend on the machine: 14:30 UTC
    // reads as 2:30 PM, with a narrow no-break space before "PM". The duration part is taken from
    // the entry itself, so this test covers how the two are joined and not how a duration is
    // written.
    EXPECT_EQ(ArchiveTrashRules::subtitle(entry, "en_US", "UTC"),
              "Mar 5, 2026, 2:30\u202FPM \u00B7 " + entry.durationText("en_US"));
}

TEST_F(ArchiveTrashViewTest, MoveToTrashIsDisabledWhileTheStoreWouldRefuse) {
    addMeeting("Design critique");
    auto store = makeStoreWithTrash({});
    const ArchiveEntry entry = store->entries().front();
    ArchiveTrashButton button(store.get(), entry, nullptr);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(ArchiveTrashButton::allows(*store, entry));
    // Without a chosen meeting or without a store the button can still be made; it is just
    // disabled.
    ArchiveTrashButton nothingChosen(store.get(), std::nullopt, nullptr);
    EXPECT_FALSE(nothingChosen.isEnabled());
    ArchiveTrashButton withoutStore(nullptr, entry, nullptr);
    EXPECT_FALSE(withoutStore.isEnabled());

    // A meeting still recording or with an unsaved note is the store's
    // canTrash (its own tests); the rule adds the store's running work.
    // The meeting's context menu offers its Move to Trash by the same rule.
    const auto menuTrashEnabled = [&](const ArchiveEntry& meeting) {
        MeetingContextMenu menu(meeting, {}, {store.get(), nullptr, nullptr});
        auto* item = menu.findChild<QAction*>("moveToTrash");
        return item && item->isEnabled();
    };
    EXPECT_TRUE(menuTrashEnabled(entry));
    // While a rename runs.
    store->beginRename(entry);
    store->rename(entry, "Design critique, again");
    // No events are processed between starting the rename and these checks, so its end cannot have
    // been reported yet.
    EXPECT_TRUE(store->isRenamingMeeting());
    EXPECT_FALSE(ArchiveTrashButton::allows(*store, entry));
    // The button made at the start follows the store's running work by itself; it has not been
    // given anything new.
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(menuTrashEnabled(entry));
    ASSERT_TRUE(processEventsUntil([&] { return !store->isRenamingMeeting(); }));
    // The earlier copy still describes the meeting before the rename, so the button is given the
    // entry the store lists now.
    const ArchiveEntry renamed = store->entries().front();
    button.setEntry(renamed);
    EXPECT_TRUE(button.isEnabled());

    // While the move itself runs, for this meeting and any other.
    button.trigger();
    EXPECT_TRUE(store->isTrashingMeeting());
    EXPECT_FALSE(button.isEnabled());
    // The menu gives the same answer as the button while the move runs, as it did for the rename.
    EXPECT_FALSE(menuTrashEnabled(renamed));
    ASSERT_TRUE(processEventsUntil([&] { return !store->isTrashingMeeting(); }));
    // The only meeting was moved, so nothing is left in the archive's list.
    EXPECT_TRUE(store->entries().empty());
}

} // namespace
} // namespace mirvak
