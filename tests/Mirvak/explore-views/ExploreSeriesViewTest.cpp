// The Series page over a real recorder and a hand-made snapshot: the empty
// page, every series hidden with the detail still offering "Show Hidden
// Series", the rename dialog with Return, Cancel and the window's undo,
// the chart's picked date and its link, another selection clearing it,
// opening a meeting with the whole series, the checklist on the clipboard,
// and pictures in light and dark.

#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreSeriesChart.h"
#include "Mirvak/explore-views/ExploreSeriesMeetings.h"
#include "Mirvak/explore-views/ExploreSeriesRenameDialog.h"
#include "Mirvak/explore-views/ExploreSeriesView.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"

#include <QAbstractButton>
#include <QAreaSeries>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

// Seconds, the unit Date counts in. It is a double, so a sum such as 1738400000 + index * 30 * day
// can brace-initialise a Date without narrowing.
constexpr double day = 86'400;

// Each test gets a fresh recorder from the base fixture and pairs it with the snapshot from
// sample(), which the page takes as given. The snapshot names meetings the recorder does not hold,
// so the tests can tell what comes from the snapshot (rows, cards, bars) from what the recorder
// must know (the review sequence). Edits are checked twice: on the page, and through storedState()
// in the settings file.
class ExploreSeriesViewTest : public ExploreViewsFixture {
protected:
    // Builds one line of carry-over or decision. The moment always carries the title "Weekly
    // sync", so it suits only that series; the text is set afterwards because momentOf is not
    // given it.
    ExploreSeries::Item item(ExploreSeries::Item::Kind kind, const std::string& meeting, const std::string& text,
                             std::optional<std::string> speaker, double offset) {
        ExploreSeries::Item made;
        made.kind = kind;
        made.moment = momentOf(meeting, "Weekly sync", offset, std::move(speaker));
        made.moment.text = text;
        return made;
    }

    // Weekly sync: the fixture's two meetings and four more a week apart,
    // the newest first in the Meetings card; Planning: two meetings a month
    // apart; Design review: three.
    std::shared_ptr<const ExploreSnapshot> sample() {
        // Every call builds a new snapshot with equal contents. A test can therefore call it again
        // to get a series by key or to make a changed copy without touching the one its page
        // holds.
        auto snapshot = std::make_shared<ExploreSnapshot>();
        ExploreSeries weekly;
        weekly.key = "weekly sync";
        weekly.name = "Weekly sync";
        weekly.cadence = ExploreSeries::Cadence::weekly;
        // Oldest first, as the review sequence expects. Only planningID and weeklyID exist in the
        // recorder; W3 to W6 live in this snapshot alone. The starts are Mar 3, 4, 11, 18 and 25
        // and Apr 1, 2025, each at 9:30 UTC, and several tests depend on these days.
        const std::vector<std::pair<std::string, double>> meetings{
            {planningID, 1740994200},
            {weeklyID, 1741080600},
            {"W3", 1741685400},
            {"W4", 1742290200},
            {"W5", 1742895000},
            {"W6", 1743499800},
        };
        // Minutes by position in the list above, so both lists must keep the same length: a
        // shorter one here would be read past its end.
        const std::vector<double> minutes{28, 31, 45, 30, 26, 52};
        for (std::size_t index = 0; index < meetings.size(); ++index) {
            ExploreSeries::Occurrence occurrence;
            occurrence.meetingID = meetings[index].first;
            occurrence.title = "Weekly sync";
            occurrence.startedAt = Date{meetings[index].second};
            occurrence.duration = minutes[index] * 60;
            // Indexes 1, 3 and 5 get an overview: weeklyID, W4 and W6. Shown newest first, that
            // gives row 0 (W6) an overview and row 1 (W5) none, which lets the Meetings card test
            // compare a tall row with a short one.
            if (index % 2 == 1) {
                occurrence.overview = "The team reviewed the launch plan and the open hiring questions.";
            }
            weekly.occurrences.push_back(occurrence);
        }
        // Typical length, trend and status are set by hand and not worked out from the
        // occurrences, so changing the minutes above does not change them.
        weekly.typicalDuration = 31 * 60;
        weekly.durationTrend = 240;
        weekly.status = ExploreSeries::Status::upcoming(Date{1744104600});
        // All three items belong to weeklyID, the meeting of Mar 4, which is why each line of the
        // copied checklist ends in that date. Their order here is also the order of the checklist.
        weekly.carryOver = {
            item(ExploreSeries::Item::Kind::action, weeklyID, "Send the revised pricing proposal", "Ana", 40),
            item(ExploreSeries::Item::Kind::action, weeklyID, "Book the launch review room", "Ben", 95),
            item(ExploreSeries::Item::Kind::question, weeklyID, "Who owns the onboarding checklist now?", "Ben", 120),
        };
        weekly.lastDecisions = {
            item(ExploreSeries::Item::Kind::decision, weeklyID, "We ship the beta on Friday.", "Ana", 200)};
        weekly.recurringTopics = {"pricing", "launch", "onboarding", "hiring"};
        weekly.participants = {{"Ana", 6}, {"Ben", 5}, {"You", 3}};

        ExploreSeries planning;
        planning.key = "planning";
        planning.name = "Planning";
        planning.cadence = ExploreSeries::Cadence::monthly;
        // These ids are unknown to the recorder. Planning gets no carry-over, decisions, topics or
        // participants, so its detail shows only the cards that do not depend on them.
        for (int index = 0; index < 2; ++index) {
            ExploreSeries::Occurrence occurrence;
            occurrence.meetingID = "P" + std::to_string(index);
            occurrence.title = "Planning";
            occurrence.startedAt = Date{1738400000 + index * 30 * day};
            occurrence.duration = 3600;
            planning.occurrences.push_back(occurrence);
        }
        planning.typicalDuration = 3600;
        planning.status = ExploreSeries::Status::ended();

        // Starts as a copy of planning, so it keeps the same occurrences and typical length; only
        // the key, name, cadence and status differ.
        ExploreSeries design = planning;
        design.key = "design review";
        design.name = "Design review";
        design.cadence = ExploreSeries::Cadence::irregular;
        design.status = ExploreSeries::Status::irregular();

        snapshot->series = {weekly, planning, design};
        return snapshot;
    }

    // The page inside a window that owns an undo stack, as the main window
    // does.
    struct Window {
        QWidget top;
        // Declared after top because members are initialised in this order and the stack needs top
        // as its parent. Both the stack and the page are children of top and are deleted with it.
        // The page is never handed the stack; the tests only see its steps arrive here.
        QUndoStack* undo = new QUndoStack(&top);
        ExploreSeriesView* page = nullptr;

        Window(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot) {
            auto* layout = new QVBoxLayout(&top);
            layout->setContentsMargins(0, 0, 0, 0);
            page = new ExploreSeriesView(theme, store, std::move(snapshot), &top);
            layout->addWidget(page);
            top.resize(1100, 900);
            top.show();
            top.activateWindow();
            // Typed keys and visibility checks need a window that is shown and active, so the
            // constructor waits for that before a test touches the page.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        }
    };

    // Reads the settings file through a new UserDefaults instead of asking the store, so a test
    // sees what was really written. With nothing stored under the key, it returns the default
    // state with nothing hidden or renamed.
    ExploreUserState storedState() const {
        const UserDefaults reread(folder.path() / "defaults.json");
        const auto data = reread.data(ExploreUserStore::defaultsKey);
        return data ? ExploreUserState::fromJSON(json::parse(*data)) : ExploreUserState{};
    }

    // Separators are left out here but still count in menu.actions(), so a position in this list
    // equals a position for at() only while no separator comes before it.
    static QStringList titles(QMenu& menu) {
        QStringList result;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                result << action->text();
            }
        }
        return result;
    }

    // The titles of the detail's cards, in order.
    static QStringList cards(ExploreDetail& detail) {
        // findChildren walks the widget tree depth first in child order, so this is the order in
        // which the cards were added, not their measured position. Cards without a title are
        // passed over. A card left behind from an earlier selection would show up here as well.
        QStringList result;
        for (ExploreCard* card : detail.findChildren<ExploreCard*>()) {
            if (card->titleLabel()) {
                result << card->titleLabel()->text();
            }
        }
        return result;
    }
};

// Goes from no series to three, first on a bare page and then in a shown window. The empty page
// builds neither split nor column, and the arriving snapshot replaces the empty state with them,
// so pointers to either side must be fetched again after setSnapshot.
TEST_F(ExploreSeriesViewTest, WithoutSeriesThePageIsOnlyItsEmptyStateWithNoSearchField) {
    ExploreSeriesView page(theme, *store, std::make_shared<ExploreSnapshot>());
    ASSERT_NE(page.emptyState(), nullptr);
    EXPECT_EQ(page.split(), nullptr);
    EXPECT_EQ(page.column(), nullptr);
    EXPECT_TRUE(page.findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(page.emptyState()->title()->text(), "No Recurring Meetings Yet");
    EXPECT_EQ(page.emptyState()->description()->text(),
              "Meetings with the same name or calendar event form a series once there are two of them.");
    // This page is never shown, so it has to be given a size before its picture is taken.
    page.resize(900, 600);
    savePicture(page, "explore-series-empty.png");

    page.setSnapshot(sample());
    EXPECT_EQ(page.emptyState(), nullptr);
    ASSERT_NE(page.split(), nullptr);
    EXPECT_EQ(page.visibleSeries().size(), 3u);

    // On screen, the list coming in selects its first series.
    Window window(theme, *store, std::make_shared<ExploreSnapshot>());
    // The window opens on the empty snapshot first, so the selection checked below can only come
    // from the list arriving later.
    EXPECT_FALSE(window.page->selection().has_value());
    window.page->setSnapshot(sample());
    EXPECT_EQ(window.page->selection(), std::optional<std::string>("weekly sync"));
}

// Walks one page through its selections: the weekly detail with all its cards, a click on a
// meeting, a search, a series with fewer cards, and a snapshot that drops the selected series. The
// steps build on each other, so their order matters.
TEST_F(ExploreSeriesViewTest, TheFirstSeriesIsSelectedAndItsDetailHoldsTheCardsInOrder) {
    Window window(theme, *store, sample());
    ExploreSeriesView& page = *window.page;
    ASSERT_EQ(page.selection(), std::optional<std::string>("weekly sync"));
    ASSERT_NE(page.detail(), nullptr);
    EXPECT_FALSE(page.detail()->isEmpty());
    EXPECT_EQ(cards(*page.detail()), (QStringList{"Bring to the next one", "Decided last time",
                                                  "Length of each meeting", "Keeps coming up", "Who speaks",
                                                  "Meetings"}));
    ASSERT_NE(page.checklistButton(), nullptr);
    EXPECT_EQ(page.checklistButton()->text(), "Copy as Checklist");
    // The Meetings card lists the newest first, each with its overview
    // when it has one; a click opens the review over the whole series,
    // oldest first (the meetings the library has).
    ExploreSeriesMeetings* meetings = page.meetings();
    ASSERT_NE(meetings, nullptr);
    ASSERT_EQ(meetings->rows().size(), 6u);
    EXPECT_EQ(meetings->rows().front().meetingID, "W6");
    EXPECT_EQ(meetings->rows().back().meetingID, planningID);
    // Lets pending layout work finish before the rows are measured; the overview lines and the row
    // rectangles used below depend on the card's size.
    QApplication::processEvents();
    EXPECT_EQ(meetings->overviewLinesOf(0).join(" ").toStdString(),
              "The team reviewed the launch plan and the open hiring questions.");
    EXPECT_TRUE(meetings->overviewLinesOf(1).isEmpty());
    EXPECT_GT(meetings->rowRect(0).height(), meetings->rowRect(1).height());
    // Row 4 counts from the newest: W6, W5, W4, W3, then weeklyID. It is the newest meeting the
    // recorder holds, so it can really be selected.
    QTest::mouseClick(meetings, Qt::LeftButton, {}, meetings->rowRect(4).center());
    EXPECT_EQ(store->selection(), std::optional<std::string>(weeklyID));
    ASSERT_TRUE(store->reviewSequence().has_value());
    // Six occurrences go in, but only planningID and weeklyID are in the recorder, so two remain.
    ASSERT_EQ(store->reviewSequence()->meetings.size(), 2u);
    EXPECT_EQ(store->reviewSequence()->meetings[0].id, planningID);
    EXPECT_EQ(store->reviewSequence()->meetings[1].id, weeklyID);

    // The search changes the rows, never the selection.
    page.setSearch("plan");
    EXPECT_EQ(page.visibleSeries().size(), 1u);
    EXPECT_EQ(page.selection(), std::optional<std::string>("weekly sync"));
    EXPECT_FALSE(page.detail()->isEmpty());

    // A series without carry-over: "Nothing left open." and no subtitle.
    page.select("planning");
    auto* carry = page.detail()->findChild<ExploreCard*>("exploreSeriesCarryOver");
    ASSERT_NE(carry, nullptr);
    EXPECT_EQ(carry->subtitleLabel(), nullptr);
    ASSERT_NE(page.detail()->findChild<QLabel*>("exploreSeriesNothingOpen"), nullptr);
    EXPECT_EQ(page.checklistButton(), nullptr);
    EXPECT_EQ(cards(*page.detail()), (QStringList{"Bring to the next one", "Length of each meeting", "Meetings"}));

    // A newer snapshot without the selected series shows the placeholder.
    auto newer = std::make_shared<ExploreSnapshot>(*sample());
    // Snapshots are shared as const, so the change is made on a copy. Index 1 is planning, the
    // series selected above. Weekly sync and Design review remain, and the page still does not
    // jump to one of them.
    newer->series.erase(newer->series.begin() + 1);
    page.setSnapshot(newer);
    EXPECT_TRUE(page.detail()->isEmpty());
}

// Hides all series one by one and then brings them back through the detail's Actions menu, which
// is the only way left once the list has no rows. The selection survives the hiding, and that is
// what keeps the menu reachable.
TEST_F(ExploreSeriesViewTest, EverySeriesHiddenLeavesNoResultsWhileTheDetailOffersShowHiddenSeries) {
    Window window(theme, *store, sample());
    ExploreSeriesView& page = *window.page;
    // The loop runs over its own snapshot, so nothing the page does while hiding can disturb the
    // iteration.
    const auto snapshot = sample();
    for (const ExploreSeries& series : snapshot->series) {
        page.hideSeries(series);
    }
    EXPECT_TRUE(page.visibleSeries().empty());
    EXPECT_EQ(page.list()->model()->rowCount(), 0);
    // isVisible is true only when every parent is shown too, so this check needs the real window.
    EXPECT_TRUE(page.noResults()->isVisible());
    EXPECT_EQ(page.noResults()->title()->text(), "No Results");
    savePicture(window.top, "explore-series-all-hidden.png");
    EXPECT_EQ(window.undo->undoText(), "Hide Series");
    // No row to open a context menu on; a key the snapshot lacks gives an
    // empty menu.
    EXPECT_FALSE(page.list()->indexAt(QPoint(20, 10)).isValid());
    EXPECT_TRUE(page.menuFor("retro")->isEmpty());

    // The selected series is still shown; its Actions offer the way back.
    ASSERT_FALSE(page.detail()->isEmpty());
    QMenu* actions = page.actionsButton()->menu();
    // Emitting aboutToShow by hand lets the menu fill itself for the current state without being
    // opened on screen.
    emit actions->aboutToShow();
    EXPECT_EQ(titles(*actions), (QStringList{"Rename…", "Hide Series", "Show Hidden Series"}));
    // at(2) is "Show Hidden Series", the last of the three titles just checked.
    actions->actions().at(2)->trigger();
    EXPECT_EQ(page.visibleSeries().size(), 3u);
    EXPECT_TRUE(storedState().hiddenSeries.empty());
    EXPECT_EQ(window.undo->undoText(), "Show Hidden Series");
    // One undo step hides all three series again, because showing them was a single step however
    // many were hidden. The undo goes through the stack and not the page, so pending events are
    // run before the page is read.
    window.undo->undo();
    QApplication::processEvents();
    EXPECT_TRUE(page.visibleSeries().empty());
    EXPECT_EQ(storedState().hiddenSeries.size(), 3u);

    // The toggle on the still-selected hidden series shows it alone.
    emit page.actionsButton()->menu()->aboutToShow();
    page.actionsButton()->menu()->actions().at(1)->trigger();
    ASSERT_EQ(page.visibleSeries().size(), 1u);
    EXPECT_EQ(page.visibleSeries().front()->key, "weekly sync");
}

// Follows one name through the store, the list and the detail: typed and committed with Return,
// undone, redone, then left alone by an unchanged commit, by Cancel and by Escape. The stack's
// count shows which of these left a step.
TEST_F(ExploreSeriesViewTest, RenameWithReturnUndoRedoAndCancel) {
    Window window(theme, *store, sample());
    ExploreSeriesView& page = *window.page;
    // A copy and not a reference: the temporary snapshot is gone at the end of this statement.
    const ExploreSeries weekly = sample()->series.front();
    auto menu = page.menuFor(weekly.key);
    // With nothing hidden, the row's menu has only these two entries.
    ASSERT_EQ(titles(*menu), (QStringList{"Rename…", "Hide Series"}));
    menu->actions().at(0)->trigger();
    ASSERT_TRUE(page.renaming().has_value());
    ExploreSeriesRenameDialog* dialog = page.renameDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Rename Series");
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->nameField()->text(), "Weekly sync");
    EXPECT_EQ(dialog->messageLabel()->text(),
              "The new name is only used in Explore; meeting titles stay unchanged.");
    EXPECT_TRUE(dialog->renameButton()->isDefault());
    savePicture(*dialog, "explore-series-rename.png");

    // Selecting all first makes the typed text replace the old name instead of adding to it.
    dialog->nameField()->selectAll();
    QTest::keyClicks(dialog->nameField(), "Team sync");
    EXPECT_EQ(page.newName(), "Team sync");
    // Return presses the default button, which commits and ends the rename. The dialog pointer is
    // not used after this line.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    EXPECT_FALSE(page.renaming().has_value());
    EXPECT_EQ(storedState().seriesNames.at(weekly.key), "Team sync");
    EXPECT_EQ(page.list()->model()->index(0, 0).data().toString(), "Team sync");
    EXPECT_EQ(page.detail()->findChild<QLabel*>("exploreSeriesTitle")->text(), "Team sync");
    EXPECT_EQ(window.undo->undoText(), "Rename Series");

    window.undo->undo();
    QApplication::processEvents();
    // Undo removes the entry altogether instead of storing "Weekly sync" as a chosen name, so the
    // series goes back to the name in the snapshot.
    EXPECT_FALSE(storedState().seriesNames.contains(weekly.key));
    EXPECT_EQ(page.list()->model()->index(0, 0).data().toString(), "Weekly sync");
    window.undo->redo();
    QApplication::processEvents();
    EXPECT_EQ(page.list()->model()->index(0, 0).data().toString(), "Team sync");

    // Renaming to the stored text makes no step; Cancel and Escape change
    // nothing and end the rename.
    const int steps = window.undo->count();
    page.startRename(weekly);
    EXPECT_EQ(page.newName(), "Team sync");
    page.commitRename();
    EXPECT_EQ(window.undo->count(), steps);
    page.startRename(weekly);
    // End drops any selection and puts the cursor behind the name, so " again" is appended. The
    // cancelled text can still be read from newName() afterwards, but it never reaches the store.
    QTest::keyClick(page.renameDialog()->nameField(), Qt::Key_End);
    QTest::keyClicks(page.renameDialog()->nameField(), " again");
    page.renameDialog()->cancelButton()->click();
    EXPECT_FALSE(page.renaming().has_value());
    EXPECT_EQ(page.newName(), "Team sync again");
    page.startRename(weekly);
    QTest::keyClick(page.renameDialog()->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(page.renaming().has_value());
    EXPECT_EQ(window.undo->count(), steps);
    EXPECT_EQ(storedState().seriesNames.at(weekly.key), "Team sync");
    // A commit without an open rename does nothing.
    page.commitRename();
    EXPECT_EQ(window.undo->count(), steps);
}

// Drives the picked date by mouse and by setter, and reads the result from the link and from the
// number of points in the full and dimmed bars. Each bar contributes four points, so the counts
// tell how many bars are in each state.
TEST_F(ExploreSeriesViewTest, AClickOnTheChartPicksADateAndAnotherSelectionClearsIt) {
    Window window(theme, *store, sample());
    ExploreSeriesView& page = *window.page;
    QApplication::processEvents();
    ExploreSeriesChart* chart = page.chart();
    ASSERT_NE(chart, nullptr);
    // The chart's own height constant hides the inherited method, so the widget's real height has
    // to be asked for with the class name.
    EXPECT_EQ(chart->QWidget::height(), ExploreSeriesChart::height);
    EXPECT_EQ(page.chartLink(), nullptr);
    // Without a picked date no bar is dimmed.
    EXPECT_EQ(chart->dimmedBars()->upperSeries()->count(), 0);

    // Noon of Mar 14, nearer the meeting of Mar 11 than of Mar 18.
    const Date picked{1741953600};
    // pointOf gives viewport coordinates, so the click must go to the viewport and not to the
    // chart widget.
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->pointOf(picked));
    ASSERT_TRUE(page.selectedDate().has_value());
    // A click lands on a whole pixel. About 29 days share a window some 1100 pixels wide, so one
    // pixel is more than half an hour and an exact match cannot be expected; half a day still
    // tells the days apart.
    EXPECT_NEAR(page.selectedDate()->secondsSince1970, picked.secondsSince1970, day / 2);
    ASSERT_NE(page.chartLink(), nullptr);
    // The link names the nearest meeting: Mar 11 is about 3.1 days before the picked time and Mar
    // 18 about 3.9 days after it.
    EXPECT_EQ(page.chartLink()->dateLabel()->text(), "Mar 11, 2025");
    // No meeting on that day: every bar dimmed.
    EXPECT_EQ(chart->fullBars()->upperSeries()->count(), 0);
    EXPECT_EQ(chart->dimmedBars()->upperSeries()->count(), 6 * 4);

    // On a meeting's day that bar alone is full.
    page.setSelectedDate(Date{1741685400 + 3600});
    EXPECT_EQ(chart->fullBars()->upperSeries()->count(), 4);
    EXPECT_EQ(page.chartLink()->dateLabel()->text(), "Mar 11, 2025");
    savePicture(*chart, "explore-series-chart-picked.png");

    // The link opens the review over the whole series, oldest first (the
    // meetings the library has).
    page.setSelectedDate(Date{1741080600 + 3600});
    ASSERT_NE(page.chartLink(), nullptr);
    page.chartLink()->click();
    EXPECT_EQ(store->selection(), std::optional<std::string>(weeklyID));
    ASSERT_TRUE(store->reviewSequence().has_value());
    ASSERT_EQ(store->reviewSequence()->meetings.size(), 2u);
    EXPECT_EQ(store->reviewSequence()->meetings[0].id, planningID);
    EXPECT_EQ(store->reviewSequence()->meetings[1].id, weeklyID);

    // A press beside the plot clears the date.
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(page.selectedDate().has_value());

    // A date is set again first, so the cleared date below can only be the work of the new
    // selection.
    page.setSelectedDate(picked);
    page.select("planning");
    EXPECT_FALSE(page.selectedDate().has_value());
    EXPECT_EQ(page.chartLink(), nullptr);
}

// Actions and questions are written alike, in carry-over order, each with the date of its meeting
// but without its speaker. Lines are joined by a newline, with none after the last one.
TEST_F(ExploreSeriesViewTest, CopyAsChecklistPutsEveryCarryOverItemOnTheClipboard) {
    Window window(theme, *store, sample());
    ExploreSeriesView& page = *window.page;
    ASSERT_NE(page.checklistButton(), nullptr);
    page.checklistButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "- [ ] Send the revised pricing proposal (Mar 4, 2025)\n"
              "- [ ] Book the launch review room (Mar 4, 2025)\n"
              "- [ ] Who owns the onboarding checklist now? (Mar 4, 2025)");
}

TEST_F(ExploreSeriesViewTest, PicturesOfThePageWithASelectionAndAPickedDate) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme shown = theme;
        shown.scheme = scheme;
        // The palette belongs to the whole application, so it is set before the window is built
        // and put back after the loop for the tests that follow.
        QApplication::setPalette(shown.windowPalette());
        Window window(shown, *store, sample());
        // Writes the name straight into the store, past the page and its undo steps; the refresh
        // below brings it onto the page.
        store->explore().user().update([](ExploreUserState& state) { state.seriesNames["planning"] = "Roadmap"; });
        window.page->refresh();
        // The start of W4 on Mar 18, so the picture has one full bar among dimmed ones.
        window.page->setSelectedDate(Date{1742290200});
        // The link under the chart comes in by posted layout requests, one
        // level of the detail at a time.
        for (int turn = 0; turn < 4; ++turn) {
            QApplication::processEvents();
        }
        const std::string suffix = scheme == Theme::Scheme::dark ? "dark" : "light";
        savePicture(window.top, "explore-series-" + suffix + ".png");
        // The speakers and the meetings further down.
        QScrollBar* bar = window.page->detail()->scroll()->verticalScrollBar();
        bar->setValue(bar->maximum());
        savePicture(window.top, "explore-series-" + suffix + "-meetings.png");
        window.page->startRename(sample()->series.front());
        savePicture(*window.page->renameDialog(), "explore-series-rename-" + suffix + ".png");
        // Ends the rename before the window is destroyed at the end of this round.
        window.page->renameDialog()->reject();
        // Both rounds share one recorder, so the name is removed to let the dark round start from
        // the same state as the light one.
        store->explore().user().update([](ExploreUserState& state) { state.seriesNames.clear(); });
    }
    QApplication::setPalette(theme.windowPalette());
}

// The desktop turning dark with the page on screen: the list's status
// tints, the detail's cards, badges and chart are drawn in the dark theme,
// as on a page made dark.
TEST_F(ExploreSeriesViewTest, ASwitchOfTheSchemeDrawsThePageAsOneMadeInIt) {
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    Window switched(theme, *store, sample());
    serveLayout();
    // The palette changes first and the page's theme second, with the layout served after each, so
    // the page goes through both changes while shown.
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::series, switched.page, dark);
    serveLayout();
    // Taken before the second window exists, so building that one cannot affect this picture.
    const QImage picture = switched.top.grab().toImage();
    Window made(dark, *store, sample());
    serveLayout();
    expectSamePicture(picture, made.top.grab().toImage(), "explore-series-scheme-switch");
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
