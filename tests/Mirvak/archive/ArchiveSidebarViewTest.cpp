// The sidebar over a real recorder and library: choosing sections, the
// listing held back off the GUI thread, and pictures of each state.
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/ui/SidebarUpdateButton.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/archive/ArchiveFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using Kind = ArchiveSection::Kind;

// An update engine the test drives through its listener.
class ScriptedUpdates : public UpdateEngine {
public:
    void setListener(Listener* listener) override { this->listener = listener; }
    void start() override {}
    bool canCheckNow() const override { return true; }
    void checkUserInitiated() override {}
    void checkInBackground() override {}
    void checkInformationOnly() override {}
    void setAutomaticChecks(bool) override {}
    void setAutomaticDownloads(bool) override {}
    Listener* listener = nullptr;
};

QString accessibleText(ArchiveSidebarView& sidebar, const ArchiveSection& section) {
    const int row = sidebar.rowOf(section);
    return row < 0 ? QString() : sidebar.list()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
}

void clickRow(ArchiveSidebarView& sidebar, const ArchiveSection& section) {
    QListView* list = sidebar.list();
    const QRect rect = list->visualRect(list->model()->index(sidebar.rowOf(section), 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
}

class ArchiveSidebarViewTest : public test::ArchiveFixture {
protected:
    // Three meetings and two collections, one of them holding two meetings
    // and a member that is in no listing.
    std::unique_ptr<RecorderStore> makeLibrary() {
        addMeeting("Quarterly budget review", 0);
        addMeeting("Design critique", -3600);
        addMeeting("Hiring sync", -7200);
        auto store = makeStore();
        writeCollections({{"C-DESIGN", "Design", {store->entries()[0].id(), store->entries()[1].id(), "GONE"}},
                          {"C-HIRING", "Hiring and onboarding of the platform team", {}}});
        store->loadOrganization();
        EXPECT_TRUE(processEventsUntil([&] { return !store->organizationLoading(); }));
        return store;
    }
};

TEST_F(ArchiveSidebarViewTest, EveryClickLeavesTheReviewAndReloadsTheOrganisationOnce) {
    auto store = makeLibrary();
    ArchiveSidebarView sidebar(*store, ArchiveViewMode::timeline);
    sidebar.resize(260, 900);
    sidebar.show();
    QApplication::processEvents();
    int schedules = 0;
    QObject::connect(store.get(), &RecorderStore::searchScheduled, [&](bool refreshing) { schedules += refreshing; });

    const ArchiveSection steps[] = {ArchiveSection::of(Kind::meetings), ArchiveSection::of(Kind::trash),
                                    ArchiveSection::of(Kind::trash), ArchiveSection::collection("C-DESIGN"),
                                    ArchiveSection::explore(ExploreFeature::decisions)};
    for (const ArchiveSection& section : steps) {
        SCOPED_TRACE(accessibleText(sidebar, section).toStdString());
        store->setSelection(store->entries()[1].id()); // a meeting under review
        ASSERT_FALSE(store->archivePresented());
        const int loads = catalog->organizationLoads;
        const int scheduled = schedules;
        clickRow(sidebar, section);
        EXPECT_EQ(store->archiveSection(), section);
        EXPECT_EQ(store->selection(), std::nullopt);
        EXPECT_TRUE(store->archivePresented());
        EXPECT_EQ(catalog->organizationLoads - loads, 1);
        EXPECT_EQ(schedules - scheduled, 1);
        ASSERT_TRUE(processEventsUntil([&] { return !store->organizationLoading(); }));
        EXPECT_EQ(sidebar.list()->currentIndex().row(), sidebar.rowOf(section));
    }
}

TEST_F(ArchiveSidebarViewTest, WhileRecordingNothingChanges) {
    auto store = makeLibrary();
    ArchiveSidebarView sidebar(*store, ArchiveViewMode::timeline);
    sidebar.resize(260, 900);
    sidebar.show();
    store->reserveStart();
    QApplication::processEvents();
    EXPECT_FALSE(sidebar.list()->isEnabled());
    const int loads = catalog->organizationLoads;
    clickRow(sidebar, ArchiveSection::of(Kind::trash));
    // A selection moved by other means is refused the same way.
    sidebar.list()->setCurrentIndex(sidebar.list()->model()->index(sidebar.rowOf(ArchiveSection::of(Kind::trash)), 0));
    QApplication::processEvents();
    EXPECT_EQ(store->archiveSection(), ArchiveSection::of(Kind::meetings));
    EXPECT_EQ(catalog->organizationLoads, loads);
    EXPECT_EQ(sidebar.list()->currentIndex().row(), sidebar.rowOf(ArchiveSection::of(Kind::meetings)));
}

// What a screen reader is told is what the list shows: while recording the
// rows are drawn dimmed and the list takes no choice, so the list and each
// row report themselves disabled; afterwards the rows are enabled again
// (the group headings, never chosen, stay disabled).
TEST_F(ArchiveSidebarViewTest, RowsReportTheListsStateToAssistiveTools) {
    auto store = makeLibrary();
    ArchiveSidebarView sidebar(*store, ArchiveViewMode::timeline);
    sidebar.resize(260, 900);
    sidebar.show();
    QApplication::processEvents();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar.list());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), static_cast<int>(sidebar.rows().size()));
    // phase | recording
    for (const auto& [phase, recording] : {std::pair{"before", false}, {"recording", true}, {"after", false}}) {
        SCOPED_TRACE(phase);
        std::optional<Uuid> reservation;
        if (recording) {
            reservation = store->reserveStart();
        }
        QApplication::processEvents();
        ASSERT_EQ(sidebar.list()->isEnabled(), !recording);
        EXPECT_EQ(list->state().disabled, recording);
        for (int row = 0; row < list->childCount(); ++row) {
            QAccessibleInterface* item = list->child(row);
            ASSERT_NE(item, nullptr);
            SCOPED_TRACE(item->text(QAccessible::Name).toStdString());
            const bool heading = sidebar.rows()[static_cast<std::size_t>(row)].isHeader;
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(item->state().disabled, recording || heading);
        }
        if (reservation) {
            store->releaseStartReservation(reservation);
        }
    }
}

TEST_F(ArchiveSidebarViewTest, CountsAndLabelsFollowTheStore) {
    auto store = makeLibrary();
    ArchiveSidebarView sidebar(*store, ArchiveViewMode::timeline);
    EXPECT_EQ(accessibleText(sidebar, ArchiveSection::of(Kind::meetings)), "Browse Meetings, 3");
    EXPECT_EQ(accessibleText(sidebar, ArchiveSection::of(Kind::trash)), "Trash, 0");
    EXPECT_EQ(accessibleText(sidebar, ArchiveSection::of(Kind::collections)), "Collections, 2");
    EXPECT_EQ(accessibleText(sidebar, ArchiveSection::collection("C-DESIGN")), "Design, 2");
    EXPECT_EQ(accessibleText(sidebar, ArchiveSection::explore(ExploreFeature::people)), "People");
    EXPECT_EQ(sidebar.list()->accessibleName(), "Archive navigation");

    // A collection that is gone from the file highlights no row.
    store->setArchiveSection(ArchiveSection::collection("GONE"));
    QApplication::processEvents();
    EXPECT_FALSE(sidebar.list()->currentIndex().isValid());
}

// A recording that starts adds a meeting to the listing: the counts change
// on the rows that show them, in place. The list keeps its row objects,
// its current and selected row and its rows' descriptions, so that a screen
// reader is told no new selection and no focus and does not read the list
// again; only the rows whose counts changed are redrawn and named anew.
TEST_F(ArchiveSidebarViewTest, ACountChangeUpdatesTheRowsInPlace) {
    auto store = makeLibrary();
    ArchiveSidebarView sidebar(*store, ArchiveViewMode::timeline);
    sidebar.resize(260, 900);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    sidebar.activateWindow();
    sidebar.list()->setFocus();
    QApplication::processEvents();
    QListView* list = sidebar.list();
    QAbstractItemModel* model = list->model();
    const int browse = sidebar.rowOf(ArchiveSection::of(Kind::meetings));
    ASSERT_EQ(list->currentIndex().row(), browse);
    ASSERT_TRUE(list->selectionModel()->isRowSelected(browse, {}));
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(described, nullptr);
    std::vector<QAccessibleInterface*> rowsBefore;
    for (int row = 0; row < described->childCount(); ++row) {
        rowsBefore.push_back(described->child(row));
    }
    const QPersistentModelIndex current = list->currentIndex();

    int resets = 0;
    int insertsOrRemovals = 0;
    int selections = 0;
    int currents = 0;
    std::vector<int> changedRows;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++insertsOrRemovals; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++insertsOrRemovals; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row) {
            changedRows.push_back(row);
        }
    });
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, [&] { ++selections; });
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, [&] { ++currents; });

    addMeeting("Standup", -10800);
    store->reloadArchive(false);
    ASSERT_TRUE(processEventsUntil(
        [&] { return accessibleText(sidebar, ArchiveSection::of(Kind::meetings)) == "Browse Meetings, 4"; }));
    QApplication::processEvents();

    EXPECT_EQ(resets, 0);
    EXPECT_EQ(insertsOrRemovals, 0);
    EXPECT_EQ(selections, 0);
    EXPECT_EQ(currents, 0);
    EXPECT_TRUE(current.isValid());
    EXPECT_EQ(list->currentIndex(), QModelIndex(current));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(browse, {}));
    // Only the rows whose counts changed: Browse Meetings and the
    // collections are unchanged by a meeting in no collection.
    for (int row : changedRows) {
        EXPECT_EQ(row, browse) << sidebar.rows()[static_cast<std::size_t>(row)].title;
    }
    EXPECT_FALSE(changedRows.empty());
    ASSERT_EQ(described, QAccessible::queryAccessibleInterface(list));
    ASSERT_EQ(described->childCount(), static_cast<int>(rowsBefore.size()));
    for (int row = 0; row < described->childCount(); ++row) {
        EXPECT_EQ(described->child(row), rowsBefore[static_cast<std::size_t>(row)]) << row;
    }
    EXPECT_EQ(described->child(browse)->text(QAccessible::Name), "Browse Meetings, 4");
    EXPECT_EQ(model->index(browse, 0).data(Qt::UserRole + 1).toString(), "4");
}

// The library read is held back on its thread: the window keeps serving
// its timers, the sidebar counts nothing until the rows land, and the two
// reloads asked meanwhile make one more listing, not two.
TEST_F(ArchiveSidebarViewTest, AHeldListingLeavesTheWindowAnsweringAndCoalescesReloads) {
    addMeeting("One", 0);
    addMeeting("Two", -60);
    addMeeting("Three", -120);
    auto folders = std::make_shared<test::GatedFolders>(libraryRoot());
    folders->close();
    waitForListing = false;
    auto store = makeStore(folders);
    ArchiveSidebarView sidebar(*store, ArchiveViewMode::timeline);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    ASSERT_TRUE(processEventsUntil([&] { return ticks >= 5 && folders->rootListings() == 1; }));
    EXPECT_FALSE(store->archiveLoaded());
    EXPECT_EQ(accessibleText(sidebar, ArchiveSection::of(Kind::meetings)), "Browse Meetings, 0");

    // Each reload's answer notes how many listings had begun by then: the
    // two answers of one shared listing note the same count. (A listing
    // another part of the recorder asks for later may follow; it is not
    // one of these.)
    std::vector<int> landedAfter;
    store->reloadArchive(false, [&] { landedAfter.push_back(folders->rootListings()); });
    store->reloadArchive(false, [&] { landedAfter.push_back(folders->rootListings()); });
    folders->open();
    ASSERT_TRUE(processEventsUntil([&] { return landedAfter.size() == 2; }));
    EXPECT_TRUE(store->archiveLoaded());
    EXPECT_EQ(landedAfter[0], landedAfter[1]);
    EXPECT_GE(landedAfter[0], 2);
    ASSERT_TRUE(processEventsUntil(
        [&] { return accessibleText(sidebar, ArchiveSection::of(Kind::meetings)) == "Browse Meetings, 3"; }));
}

TEST_F(ArchiveSidebarViewTest, PicturesInLightAndDarkRecordingAndWithTheUpdateBanners) {
    auto engine = std::make_shared<ScriptedUpdates>();
    auto store = [&] {
        RecorderEnvironment env = environment();
        env.makeUpdater = [&] { return std::make_shared<MirvakUpdater>(defaults, std::nullopt, engine); };
        addMeeting("Quarterly budget review", 0);
        addMeeting("Design critique", -3600);
        addMeeting("Hiring sync", -7200);
        auto made = std::make_unique<RecorderStore>(Archive(libraryRoot()), env);
        EXPECT_TRUE(processEventsUntil([&] { return made->archiveLoaded(); }));
        writeCollections({{"C-DESIGN", "Design", {made->entries()[0].id(), made->entries()[1].id()}},
                          {"C-HIRING", "Hiring and onboarding of the platform team", {}}});
        made->loadOrganization();
        EXPECT_TRUE(processEventsUntil([&] { return made->organizationLoaded() && !made->organizationLoading(); }));
        return made;
    }();
    store->updates().start();
    auto picture = [&](const char* name, Theme::Scheme scheme) {
        const Theme theme{Theme::Selection::defaultTheme, scheme, false};
        QApplication::setPalette(theme.windowPalette());
        ArchiveSidebarView sidebar(*store, ArchiveViewMode::timeline);
        sidebar.updateButton()->setTheme(theme);
        sidebar.resize(260, 720);
        sidebar.show();
        QApplication::processEvents();
        const QPixmap shot = sidebar.grab();
        ASSERT_TRUE(shot.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    };
    store->setArchiveSection(ArchiveSection::collection("C-DESIGN"));
    picture("archive-sidebar-light.png", Theme::Scheme::light);
    picture("archive-sidebar-dark.png", Theme::Scheme::dark);

    engine->listener->foundUpdate({"0.2.0"});
    engine->listener->cycleFinished(std::nullopt);
    {
        ArchiveSidebarView sidebar(*store, ArchiveViewMode::grid);
        EXPECT_TRUE(sidebar.updateButton()->isVisibleTo(&sidebar));
        EXPECT_TRUE(sidebar.updateButton()->isEnabled());
        EXPECT_EQ(sidebar.updateButton()->toolTip(), "Update");
    }
    picture("archive-sidebar-update.png", Theme::Scheme::light);

    store->reserveStart(); // recording: the list is disabled, the button too
    {
        ArchiveSidebarView sidebar(*store, ArchiveViewMode::grid);
        EXPECT_FALSE(sidebar.list()->isEnabled());
        EXPECT_FALSE(sidebar.updateButton()->isEnabled());
        EXPECT_EQ(sidebar.updateButton()->toolTip(), "Update after this recording finishes");
    }
    picture("archive-sidebar-recording.png", Theme::Scheme::dark);

    engine->listener->willInstall(); // pending during a recording: only the information
    {
        ArchiveSidebarView sidebar(*store, ArchiveViewMode::grid);
        EXPECT_TRUE(sidebar.pendingUpdateBanner()->isVisibleTo(&sidebar));
        EXPECT_FALSE(sidebar.updateButton()->isVisibleTo(&sidebar));
    }
    picture("archive-sidebar-pending-update.png", Theme::Scheme::light);
}

} // namespace
} // namespace mirvak
