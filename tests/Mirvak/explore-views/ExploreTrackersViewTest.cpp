// The Trackers page, its editor and the tracker detail, on a real recorder
// over a small library. The reports come from a service that answers with
// the reports a test scripts, so the page's order of events is the test's.
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExploreTrackersView.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExploreSparkline.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore-views/ExploreTrackerDetail.h"
#include "Mirvak/explore-views/ExploreTrackerEditor.h"
#include "Mirvak/explore-views/ExploreTrackersRules.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreService.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"
#include "tests/support/qt/Contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// Answers every report request with one report per tracker: the scripted
// meetings of its id (none when unscripted), twelve weeks.
class ScriptedReports : public ExploreService {
public:
    // Keyed by tracker id and copied into the answer at the moment of a request. A test therefore
    // fills or changes it before the step that makes the page ask again; reports already delivered
    // keep the meetings they had.
    std::map<std::string, std::vector<ExploreTrackerReport::MeetingHits>> hits;
    // Counts the calls of reports() and not those of build(), so a test can compare it before and
    // after a step to show that the step computed nothing.
    int requests = 0;
    // The corpus every build gives, when set; else the real build.
    std::optional<ExploreCorpus> corpus;

    // With a corpus set, the entries, names, calendar and stop token play no part: the snapshot
    // carries that corpus and the given time. Without one the arguments are moved on to the base
    // class, so a test that says nothing gets the real build over its library.
    std::future<std::shared_ptr<const ExploreSnapshot>> build(Listing entries, Names selfNames, Date now,
                                                              ZonedCalendar calendar, std::stop_token stop) override {
        if (!corpus) {
            return ExploreService::build(std::move(entries), std::move(selfNames), now, std::move(calendar),
                                         std::move(stop));
        }
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->corpus = *corpus;
        snapshot->builtAt = now;
        // The value is set before the future is handed out, so the future is ready at once. The
        // promise may go at the end of the function because the future keeps the shared result
        // alive.
        std::promise<std::shared_ptr<const ExploreSnapshot>> promise;
        promise.set_value(std::move(snapshot));
        return promise.get_future();
    }

    // The answer depends on the trackers and on the script alone; the snapshot, date, calendar and
    // stop token are ignored. The reports come in the order of the trackers, which is what
    // settle() compares against the store.
    std::future<std::vector<ExploreTrackerReport>> reports(std::vector<ExploreTracker> trackers,
                                                           std::shared_ptr<const ExploreSnapshot>, Date,
                                                           ZonedCalendar, std::stop_token) override {
        ++requests;
        std::vector<ExploreTrackerReport> result;
        for (const ExploreTracker& tracker : trackers) {
            ExploreTrackerReport report;
            report.tracker = tracker;
            // Each tracker its own curve, so pictures tell the lines apart.
            const auto shift = static_cast<std::int64_t>(result.size());
            // The first tracker gets 0, 2, 4, 6, 1, 3, 5, 0, 2, 4, 6, 1 and the second 3, 6, 2, 5,
            // 1, 4, 0, 3, 6, 2, 5, 1. The last week is (14 * shift + 22) % 7 = 1 for any shift, so
            // the newest week is never empty; the contrast test measures exactly that bar. The
            // curve has no relation to the scripted meetings.
            for (std::int64_t week = 0; week < 12; ++week) {
                report.weekly.push_back((week * (shift + 2) + shift * 3) % 7);
            }
            // The subscript adds an empty entry for an id without a script, which gives a report
            // with no meetings. The list is copied, so the same script answers later requests too.
            report.meetings = hits[tracker.id];
            // One entry per term, in the tracker's order, with a count of 0 whatever meetings are
            // scripted. Tests that need a word count build their report by hand.
            for (const std::string& term : tracker.terms) {
                report.byTerm.push_back({term, 0});
            }
            result.push_back(std::move(report));
        }
        std::promise<std::vector<ExploreTrackerReport>> promise;
        promise.set_value(std::move(result));
        return promise.get_future();
    }
};

// The name doubles as the single term. Both optional dates stay empty: the tracker was never
// viewed and its notifications are off.
ExploreTracker trackerOf(const std::string& id, const std::string& name, std::int64_t colorIndex = 0) {
    return ExploreTracker(id, name, {name}, colorIndex, Date{1000}, std::nullopt, std::nullopt);
}

// A meeting whose `moments` utterances, 10 s apart, all mention the word.
ExploreTrackerReport::MeetingHits hitsOf(const std::string& id, double startedAt, int moments = 1,
                                         const std::string& speaker = "Ann") {
    // Utterance i runs from 10 * i to 10 * i + 4 seconds, so the third one (i = 2) spans 20 to 24.
    // Two calls with the same id make two separate meeting objects that are equal by id and not by
    // pointer.
    auto meeting = std::make_shared<ExploreMeeting>();
    meeting->id = id;
    meeting->title = "Meeting " + id;
    meeting->startedAt = Date{startedAt};
    std::vector<std::uint32_t> mentioned;
    for (int i = 0; i < moments; ++i) {
        meeting->utterances.push_back(
            {"u" + std::to_string(i), "mic", 10.0 * i, 10.0 * i + 4, "the price of it", speaker, false});
        // The mentions are positions in the meeting's utterances. Here they cover all of them, so
        // `moments` is also the number of mentions.
        mentioned.push_back(static_cast<std::uint32_t>(i));
    }
    return ExploreTrackerReport::MeetingHits::of(std::move(meeting), std::move(mentioned));
}

class ExploreTrackersViewTest : public ExploreViewsFixture {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the service and clock are in
    // place by then. The same service is held twice: `service` keeps the concrete type, through
    // which tests script the hits and read the count.
    ExploreTrackersViewTest() {
        service = std::make_shared<ScriptedReports>();
        exploreService = service;
        // The lambda reads the member at each call, so a test moves time on by assigning to
        // `clock`.
        exploreClock = [this] { return clock; };
    }

    // ASSERT_TRUE returns from this helper and not from the test that called it, which is also why
    // the helper has to return void.
    void loadSnapshot() {
        store->explore().load(store->sharedEntries(), "trackers");
        ASSERT_TRUE(serveUntil([&] { return store->explore().snapshot() != nullptr; }));
    }
    void setTrackers(const std::vector<ExploreTracker>& trackers) {
        // Writes to the user store directly and so leaves the undo history alone. Tests can set up
        // trackers and still expect the history to hold nothing but what the page itself did.
        store->explore().user().update([&](ExploreUserState& state) { state.trackers = trackers; });
    }
    // A reference to the store's current list and not a copy: after an undo or a save, the same
    // index may name another tracker.
    const std::vector<ExploreTracker>& stored() { return store->explore().user().state().trackers; }

    // The page inside a window that holds the undo history.
    std::unique_ptr<ExploreTrackersView> makeView(std::shared_ptr<const ExploreSnapshot> snapshot = nullptr) {
        // The page has the window as its parent and is owned by the returned pointer as well. That
        // works as long as the page goes first, since a QObject leaves its parent when destroyed;
        // a local in the test body goes before the fixture's window. Without loadSnapshot() the
        // snapshot passed here may be null.
        auto view = std::make_unique<ExploreTrackersView>(
            theme, *store, snapshot ? snapshot : store->explore().snapshot(), ExploreTrackerEditor::Notifications{},
            &window);
        // The page's deferred "viewed" marks are collected instead of run, so a test decides when,
        // and after which other selections, they take effect.
        view->setSchedule([this](std::function<void()> mark) { marks.push_back(std::move(mark)); });
        window.resize(900, 640);
        return view;
    }
    // Until the page shows one report per stored tracker, in order.
    void settle(const ExploreTrackersView& view) {
        // Compares ids and order, not contents. After a change that keeps the same trackers, such
        // as a new name or colour, it can return at once with the old reports; tests of such a
        // change also wait for the changed field itself.
        ASSERT_TRUE(serveUntil([&] {
            if (view.reports().size() != stored().size()) {
                return false;
            }
            for (std::size_t i = 0; i < stored().size(); ++i) {
                if (view.reports()[i].tracker.id != stored()[i].id) {
                    return false;
                }
            }
            return true;
        }));
    }

    std::shared_ptr<ScriptedReports> service;
    // Later than the start of all scripted meetings; one at 4'999'000 began 1000 seconds before
    // it.
    Date clock{5'000'000};
    QWidget window;
    // A child of the window, which deletes it, so there is no owning pointer. It has to be
    // declared after `window`, whose address its initializer uses.
    QUndoStack* history = new QUndoStack(&window);
    std::vector<std::function<void()>> marks;
};

TEST_F(ExploreTrackersViewTest, EmptyStateEvenWithOldReportsAndItsTopicMenu) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Alpha")});
    auto view = makeView();
    settle(*view);
    ASSERT_EQ(view->reports().size(), 1U);
    // No event loop runs between this change and the checks below, so they see the page with the
    // store already empty and the reports not yet replaced.
    setTrackers({});
    // The old report is still held, but no tracker is stored.
    EXPECT_EQ(view->reports().size(), 1U);
    ASSERT_NE(view->emptyState(), nullptr);
    EXPECT_EQ(view->topicMenuButton(), nullptr);

    auto withTopics = std::make_shared<ExploreSnapshot>(*store->explore().snapshot());
    // Fourteen topics are two more than the menu lists, which shows the cut at twelve.
    withTopics->topics.resize(14);
    for (std::size_t i = 0; i < withTopics->topics.size(); ++i) {
        withTopics->topics[i].title = "topic " + std::to_string(i);
    }
    auto topical = makeView(withTopics);
    ASSERT_NE(topical->topicMenuButton(), nullptr);
    EXPECT_EQ(topical->topicMenuButton()->menu()->actions().size(), 12);
    // Choosing a topic stores a tracker at once, as one undo step.
    topical->topicMenuButton()->menu()->actions().at(2)->trigger();
    // The topic's title becomes the term as it stands, "topic 2", while the name gets a capital
    // letter, "Topic 2".
    ASSERT_EQ(stored().size(), 1U);
    EXPECT_EQ(stored()[0].name, "Topic 2");
    EXPECT_EQ(stored()[0].terms, std::vector<std::string>{"topic 2"});
    EXPECT_EQ(history->undoText(), "New Tracker");
}

TEST_F(ExploreTrackersViewTest, NewTrackerIsDisabledAtTheMaximum) {
    // One tracker below the limit: with 23 the button is enabled, and the 24th disables it. The
    // page is told by the store and needs no turn of the event loop for it.
    std::vector<ExploreTracker> many;
    for (int i = 0; i < 23; ++i) {
        many.push_back(trackerOf("T" + std::to_string(i), "T" + std::to_string(i), i));
    }
    setTrackers(many);
    auto view = makeView();
    EXPECT_TRUE(view->newButton()->isEnabled());
    many.push_back(trackerOf("T23", "T23"));
    setTrackers(many);
    EXPECT_FALSE(view->newButton()->isEnabled());
}

TEST_F(ExploreTrackersViewTest, SavingSelectsTheTrackerAndDeletingGoesBackToTheOverviewWithUndo) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Alpha"), trackerOf("B", "Beta", 1)});
    auto view = makeView();
    settle(*view);
    // An id the store does not know is added at the end and recorded as "New Tracker". Further
    // down the same call with a known id replaces that tracker and is recorded as "Edit Tracker".
    view->save(trackerOf("C", "Gamma", 2));
    EXPECT_EQ(view->selection(), "C");
    EXPECT_EQ(history->undoText(), "New Tracker");
    // Until the report lands, the detail is a progress indicator.
    EXPECT_NE(view->progress(), nullptr);
    settle(*view);
    ASSERT_NE(view->trackerDetail(), nullptr);
    // Two rows that stand for no tracker come first, then the three trackers. Tracker i therefore
    // sits in row 2 + i, which other tests rely on.
    EXPECT_EQ(view->sidebar()->count(), 2 + 3);

    view->select("A");
    view->remove(stored()[0]);
    EXPECT_EQ(view->selection(), "overview");
    EXPECT_EQ(history->undoText(), "Delete Tracker");
    ASSERT_EQ(stored().size(), 2U);
    // Undo puts the tracker back in its old place and not at the end: A is first again. Redo takes
    // it away once more, which leaves B at index 0 for the edit below.
    history->undo();
    ASSERT_EQ(stored().size(), 3U);
    EXPECT_EQ(stored()[0].id, "A");
    history->redo();
    EXPECT_EQ(stored()[0].id, "B");

    // A copy is needed, because stored() gives the list itself. The id stays B, and that makes the
    // save an edit.
    ExploreTracker renamed = stored()[0];
    renamed.name = "Bravo";
    view->save(renamed);
    EXPECT_EQ(history->undoText(), "Edit Tracker");
    EXPECT_EQ(stored()[0].name, "Bravo");
}

TEST_F(ExploreTrackersViewTest, OnlyTheSelectionStillShownIsMarkedViewed) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Alpha"), trackerOf("B", "Beta")});
    service->hits["A"] = {hitsOf("m1", 2000)};
    auto view = makeView();
    settle(*view);
    // Taken after the page has settled, so the requests of loading are not counted against the
    // visits below.
    const int before = service->requests;
    // The two selections get different times, one second apart, so the date stored for B shows
    // which visit it belongs to.
    clock = Date{6'000'000};
    view->select("A");
    clock = Date{6'000'001};
    view->select("B");
    ASSERT_EQ(marks.size(), 2U);
    // Both marks run after B was chosen. A's mark finds another selection and stores nothing; B's
    // stores 6'000'001.
    for (const auto& mark : marks) {
        mark();
    }
    EXPECT_FALSE(stored()[0].lastViewed.has_value());
    EXPECT_EQ(stored()[1].lastViewed, Date{6'000'001});
    // A visit is no edit: undoing must not take the user back through the trackers they have
    // looked at.
    EXPECT_EQ(history->count(), 0);
    // A visit computes nothing again: the badge keeps its count.
    QApplication::processEvents();
    EXPECT_EQ(service->requests, before);
    // The report still held for A has no visit in it, so its meeting at 2000 counts as new.
    EXPECT_EQ(view->reports()[0].newMeetings(ExploreTrackersRules::lastVisit(view->reports()[0].tracker)), 1);
}

TEST_F(ExploreTrackersViewTest, AReplacedDetailStaysInsideThePageUntilItGoesAndGoesWithIt) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Alpha")});
    service->hits["A"] = {hitsOf("m1", 2000, 2)};
    auto view = makeView();
    settle(*view);
    view->select("A");
    ASSERT_NE(view->trackerDetail(), nullptr);
    // A QPointer turns null when its object is destroyed, so the checks below can ask whether a
    // row still exists without touching freed memory.
    std::vector<QPointer<ExploreMomentRow>> rows;
    for (ExploreMomentRow* row : view->trackerDetail()->findChildren<ExploreMomentRow*>()) {
        rows.emplace_back(row);
    }
    ASSERT_EQ(rows.size(), 2U);

    // The old detail's deletion waits for the event loop. Until then it must
    // not stand alone as a window of its own: application-wide events such
    // as a palette change would reach its rows, which read the store.
    view->select("overview");
    // No call that turns the event loop may come between the selection and this check, or the
    // deletion would already have happened. A row whose window() is still the test's window has a
    // detail that kept its place in the widget tree.
    for (const QPointer<ExploreMomentRow>& row : rows) {
        ASSERT_FALSE(row.isNull());
        EXPECT_EQ(row->window(), &window);
    }

    // The page closed before the event loop ran takes the old detail along.
    view.reset();
    for (const QPointer<ExploreMomentRow>& row : rows) {
        EXPECT_TRUE(row.isNull());
    }
}

TEST_F(ExploreTrackersViewTest, ContextMenuOnTrackersOnly) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Alpha")});
    auto view = makeView();
    settle(*view);
    EXPECT_EQ(view->rowMenu(view->rowValue(0), view.get()), nullptr);
    EXPECT_EQ(view->rowMenu(view->rowValue(1), view.get()), nullptr);
    // The caller owns the menu. It is declared after `view` and so goes first; a menu that is a
    // child of the page would otherwise be deleted by the page and then again by this pointer.
    std::unique_ptr<QMenu> menu(view->rowMenu(view->rowValue(2), view.get()));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Edit\u2026");
    EXPECT_EQ(menu->actions()[1]->text(), "Delete");
}

TEST_F(ExploreTrackersViewTest, OverviewLegendAndPairs) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Alpha"), trackerOf("B", "Beta", 1)});
    // Each tracker gets its own meeting object with the id "m1". That the pair counts one meeting
    // shows that meetings are matched by id.
    service->hits["A"] = {hitsOf("m1", 2000)};
    service->hits["B"] = {hitsOf("m1", 2000)};
    auto view = makeView();
    settle(*view);
    ASSERT_NE(view->overview(), nullptr);
    const auto labels = view->togetherCard()->findChildren<QLabel*>();
    const bool pairShown = std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Alpha + Beta"; });
    const bool countShown = std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "1 meeting"; });
    EXPECT_TRUE(pairShown);
    EXPECT_TRUE(countShown);
    // Weeks are numbered from 0, the oldest, to 11, the current one. Week 10 is thus 11 - 10 = 1
    // week back, and clearing the selection hides the legend.
    view->setSelectedWeek(10);
    EXPECT_TRUE(view->weekLegend()->text().contains("1 weeks ago"));
    savePicture(window, "ExploreTrackersOverviewWeek.png");
    view->setSelectedWeek(11);
    EXPECT_TRUE(view->weekLegend()->text().contains("This week"));
    view->setSelectedWeek(std::nullopt);
    EXPECT_TRUE(view->weekLegend()->isHidden());
}

// New reports of the same trackers (a colour changed, a new snapshot) go
// into the overview on show: the chart keeps its series and takes the new
// colours and counts, the "Together" card the new pairs. A change of the
// trackers themselves builds the overview again.
TEST_F(ExploreTrackersViewTest, NewReportsOfTheSameTrackersUpdateTheOverviewInPlace) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Alpha"), trackerOf("B", "Beta", 1)});
    service->hits["A"] = {hitsOf("m1", 2000)};
    service->hits["B"] = {hitsOf("m1", 2000)};
    auto view = makeView();
    settle(*view);
    // Looks the labels up afresh at each call, because the card's rows may be replaced when new
    // reports land and stored label pointers could then dangle.
    auto texts = [&] {
        QStringList found;
        for (QLabel* label : view->togetherCard()->findChildren<QLabel*>()) {
            found << label->text();
        }
        return found;
    };
    ASSERT_TRUE(texts().contains("1 meeting"));

    // The new script has to be in place before the trackers change, since that change is what
    // brings the request that reads it.
    service->hits["A"] = {hitsOf("m1", 2000), hitsOf("m2", 1900)};
    service->hits["B"] = {hitsOf("m1", 2000), hitsOf("m2", 1900)};
    QChartView* chart = view->chart();
    ASSERT_NE(chart, nullptr);
    // Just Beta's colour changes, from 1 to 2. The ids and their order stay, which is what lets
    // the overview be updated in place.
    setTrackers({trackerOf("A", "Alpha"), trackerOf("B", "Beta", 2)});
    // The change leaves the overview with the reports on show; the new ones
    // land in that chart.
    EXPECT_EQ(view->chart(), chart) << "the change builds no chart";
    // settle() would not wait here, as the ids are the same as before. The new colour index in the
    // held report is the sign that the new reports are in.
    ASSERT_TRUE(serveUntil([&] { return view->reports().size() == 2 && view->reports()[1].tracker.colorIndex == 2; }));
    EXPECT_EQ(view->chart(), chart) << "the same chart";
    const auto series = chart->chart()->series();
    ASSERT_EQ(series.size(), 2);
    auto* beta = qobject_cast<QLineSeries*>(series[1]);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->name(), "Beta");
    EXPECT_EQ(beta->color(), Theme::toQColor(ExploreTrackersRules::trackerColor(2, theme)));
    ASSERT_EQ(beta->count(), 12);
    for (int week = 0; week < 12; ++week) {
        // The second tracker has shift 1, so its points begin (0, 3), (1, 6), (2, 2). The x value
        // is the week's index and the y value its count.
        EXPECT_EQ(beta->at(week), QPointF(week, static_cast<double>(view->reports()[1].weekly[static_cast<std::size_t>(week)])));
    }
    EXPECT_TRUE(texts().contains("Alpha + Beta"));
    EXPECT_TRUE(texts().contains("2 meetings"));
    EXPECT_FALSE(texts().contains("1 meeting")) << "the old pair's row is gone";

    // Here settle() is enough, because two held reports do not match three stored trackers until
    // the new ones land.
    setTrackers({trackerOf("A", "Alpha"), trackerOf("B", "Beta", 2), trackerOf("C", "Gamma", 3)});
    settle(*view);
    // The chart is asked for again: the earlier pointer belongs to an overview that is replaced
    // when the set of trackers changes.
    ASSERT_NE(view->chart(), nullptr);
    EXPECT_EQ(view->chart()->chart()->series().size(), 3) << "a third tracker gets its series";
}

// The sidebar's rows stay when new reports land and take their texts,
// colours, bell, badge and counts; a tracker fewer takes its row away, and
// only the selected tracker's row (none while a new one is computed) is
// highlighted with the selection's text colour.
TEST_F(ExploreTrackersViewTest, NewReportsFillTheSidebarRowsThatStay) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Alpha"), trackerOf("B", "Beta", 1), trackerOf("C", "Gamma", 2)});
    service->hits["B"] = {hitsOf("m1", 2000), hitsOf("m2", 2100)};
    auto view = makeView();
    settle(*view);
    QListWidget& sidebar = *view->sidebar();
    ASSERT_EQ(sidebar.count(), 2 + 3);
    std::vector<QWidget*> rows;
    // Starts behind the two rows that stand for no tracker, so rows[0] is Alpha, rows[1] Beta and
    // rows[2] Gamma. The widget pointers are kept to prove later that the rows were filled again
    // and not rebuilt.
    for (int row = 2; row < sidebar.count(); ++row) {
        rows.push_back(sidebar.itemWidget(sidebar.item(row)));
        ASSERT_NE(rows.back(), nullptr);
    }
    // Matches the whole text and gives null when no label has it, so it serves both to find a
    // label and to show that an old text is gone.
    auto label = [](QWidget* row, const QString& text) -> QLabel* {
        for (QLabel* found : row->findChildren<QLabel*>()) {
            if (found->text() == text) {
                return found;
            }
        }
        return nullptr;
    };
    auto bellShown = [](QWidget* row) {
        for (QLabel* found : row->findChildren<QLabel*>()) {
            if (found->accessibleName() == "Notifications on") {
                // isVisibleTo asks whether the bell would show if the row did. isVisible would be
                // false throughout, as the window is not on screen.
                return found->isVisibleTo(row);
            }
        }
        return false;
    };
    // Finds the capsule even when it is hidden; whether it shows is a separate check. A row
    // without new meetings keeps its badge widget and hides it.
    auto badge = [](QWidget* row) { return row->findChild<ExploreBadge*>(); };
    ASSERT_NE(badge(rows[1]), nullptr);
    EXPECT_TRUE(badge(rows[1])->isVisibleTo(rows[1]));
    EXPECT_EQ(badge(rows[1])->text(), "2 new");
    EXPECT_FALSE(badge(rows[0])->isVisibleTo(rows[0]));
    EXPECT_FALSE(bellShown(rows[0]));

    // One change touches all that a row shows: a new name, colour 3, the bell through notifySince,
    // and one new meeting. At the same time Beta loses its two meetings, so its badge has to go.
    ExploreTracker alpha = trackerOf("A", "Alpha Prime", 3);
    alpha.notifySince = Date{1500};
    service->hits["A"] = {hitsOf("m3", 2200)};
    service->hits["B"] = {};
    setTrackers({alpha, trackerOf("B", "Beta", 1), trackerOf("C", "Gamma", 2)});
    settle(*view);
    // The ids have not changed, so the settle() above may have returned with the old reports; the
    // new name shows that the new ones arrived.
    ASSERT_TRUE(serveUntil([&] { return view->reports()[0].tracker.name == "Alpha Prime"; }));
    ASSERT_EQ(sidebar.count(), 2 + 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(sidebar.itemWidget(sidebar.item(2 + static_cast<int>(i))), rows[i]) << "row " << i << " stays";
    }
    EXPECT_NE(label(rows[0], "Alpha Prime"), nullptr);
    EXPECT_EQ(label(rows[0], "Alpha"), nullptr);
    EXPECT_EQ(sidebar.item(2)->data(Qt::AccessibleTextRole).toString(), "Alpha Prime");
    EXPECT_TRUE(bellShown(rows[0]));
    EXPECT_TRUE(badge(rows[0])->isVisibleTo(rows[0]));
    EXPECT_EQ(badge(rows[0])->text(), "1 new");
    const QColor tint = Theme::toQColor(ExploreTrackersRules::trackerColor(3, theme));
    EXPECT_EQ(badge(rows[0])->tint(), tint);
    auto* spark = rows[0]->findChild<ExploreSparkline*>();
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->tint(), tint);
    EXPECT_EQ(spark->values(), view->reports()[0].weekly);
    EXPECT_FALSE(badge(rows[1])->isVisibleTo(rows[1])) << "no new meeting, no capsule";
    EXPECT_NE(label(rows[1], "0 mentions"), nullptr);

    view->select("B");
    // Beta is tracker 1, so its row is 2 + 1 = 3.
    EXPECT_EQ(sidebar.currentRow(), 3);
    EXPECT_EQ(label(rows[1], "Beta")->foregroundRole(), QPalette::HighlightedText);
    EXPECT_NE(label(rows[0], "Alpha Prime")->foregroundRole(), QPalette::HighlightedText);
    view->select("A");
    EXPECT_EQ(sidebar.currentRow(), 2);
    // Leaving a row has to give its labels their former colour roles back. A role that stayed
    // would leave highlight-coloured text on a plain background.
    EXPECT_NE(label(rows[1], "Beta")->foregroundRole(), QPalette::HighlightedText);
    EXPECT_EQ(label(rows[1], "0 mentions")->foregroundRole(), QPalette::PlaceholderText);

    // The last tracker goes, so the rows before it must be the same widgets in the same places.
    setTrackers({alpha, trackerOf("B", "Beta", 1)});
    settle(*view);
    ASSERT_EQ(sidebar.count(), 2 + 2);
    EXPECT_EQ(sidebar.itemWidget(sidebar.item(2)), rows[0]);
    EXPECT_EQ(sidebar.itemWidget(sidebar.item(3)), rows[1]);

    // A new tracker is selected before its report exists: no row is.
    view->save(trackerOf("D", "Delta", 4));
    ASSERT_NE(view->progress(), nullptr);
    EXPECT_EQ(sidebar.currentRow(), -1);
    EXPECT_TRUE(sidebar.selectedItems().isEmpty());
    settle(*view);
    // Delta is the third tracker left, at index 2, so its row is 2 + 2 = 4. The selection waited
    // for the row to exist.
    EXPECT_EQ(sidebar.currentRow(), 4);
}

TEST_F(ExploreTrackersViewTest, EditorCancelSavesNothingAndCreateHandsTheTrackerOver) {
    int saves = 0;
    ExploreTracker saved;
    const auto save = [&](const ExploreTracker& t) {
        ++saves;
        saved = t;
    };
    {
        // A scope of its own, so the cancelled editor is gone before the second one is made. The
        // word is typed but never submitted, and cancelling must not hand it over.
        ExploreTrackerEditor editor(theme, *store, ExploreTrackersRules::newTracker("N", 0, clock), true, save, {});
        editor.wordField()->setText("budget");
        editor.cancelButton()->click();
        EXPECT_EQ(saves, 0);
    }
    // Index 10 is past the eight colours and wraps round: 10 % 8 = 2, hence swatch 2.
    ExploreTrackerEditor editor(theme, *store, ExploreTrackersRules::newTracker("N", 10, clock), true, save, {});
    EXPECT_TRUE(editor.swatch(2)->isChecked());
    EXPECT_FALSE(editor.confirmButton()->isEnabled());
    // A draft of blanks yields no word: the text stays as typed, no term is added, and the tracker
    // still cannot be confirmed.
    editor.setDraft("   ");
    editor.submitDraft();
    EXPECT_EQ(editor.wordField()->text(), "   ");
    EXPECT_FALSE(editor.confirmButton()->isEnabled());
    // Return in the word field adds the words and does not confirm.
    editor.wordField()->setText("price, Prices");
    QTest::keyClick(editor.wordField(), Qt::Key_Return);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(editor.nameField()->text(), "Price, Prices");
    EXPECT_EQ(editor.wordField()->text(), "");
    ASSERT_EQ(editor.chipButtons().size(), 2U);
    EXPECT_EQ(editor.chipButtons()[1]->accessibleName(), "Remove Prices");
    // Chips follow the order of the terms, so chip 1 is "Prices". Removing it leaves the name
    // alone, which is why the saved tracker is still called "Price, Prices".
    editor.chipButtons()[1]->click();
    EXPECT_EQ(editor.tracker().terms, std::vector<std::string>{"price"});
    editor.swatch(4)->click();
    editor.confirmButton()->click();
    ASSERT_EQ(saves, 1);
    EXPECT_EQ(saved.terms, std::vector<std::string>{"price"});
    EXPECT_EQ(saved.colorIndex, 4);
    EXPECT_EQ(saved.name, "Price, Prices");
}

TEST_F(ExploreTrackersViewTest, AlsoHeardComesFromTheLibraryAndDropsWhatWasAdded) {
    ExploreMeeting meeting;
    meeting.id = "m1";
    meeting.title = "Pricing review";
    meeting.startedAt = Date{2000};
    meeting.duration = 60;
    meeting.utterances.push_back({"u1", "mic", 0, 5, "Pricing first, then the prices", "Ann", false});
    meeting.utterances.push_back({"u2", "mic", 5, 9, "pricing again", "Bo", false});
    // Has to be set before loadSnapshot(), because the build reads it then. The meeting is moved
    // into the corpus and is not used afterwards.
    service->corpus = ExploreCorpus::of({ExploreMeeting::make(std::move(meeting))}, {});
    loadSnapshot();

    ExploreTrackerEditor editor(theme, *store, ExploreTrackersRules::newTracker("N", 0, clock), true, {}, {});
    EXPECT_TRUE(editor.suggestionRow()->isHidden());
    editor.wordField()->setText("price");
    QTest::keyClick(editor.wordField(), Qt::Key_Return);
    // The suggestions are computed apart from the key press and arrive through the event loop, so
    // the test waits for their number and then reads them.
    ASSERT_TRUE(serveUntil([&] { return editor.suggestionButtons().size() == 2; }));
    // Upper and lower case count as one word: "Pricing" in u1 and "pricing" in u2 make 2, and
    // "prices" occurs in u1 alone. The more frequent word comes first.
    EXPECT_EQ(editor.suggestionButtons()[0]->text(), "pricing (2)");
    EXPECT_EQ(editor.suggestionButtons()[1]->text(), "prices (1)");
    editor.suggestionButtons()[0]->click();
    EXPECT_EQ(editor.tracker().terms, (std::vector<std::string>{"price", "pricing"}));
    // An accepted suggestion becomes a term and so drops out of the list, which is computed again;
    // the remaining one keeps its count.
    ASSERT_TRUE(serveUntil([&] { return editor.suggestionButtons().size() == 1; }));
    EXPECT_EQ(editor.suggestionButtons()[0]->text(), "prices (1)");
}

TEST_F(ExploreTrackersViewTest, NotifyMeFollowsTheDesktopsAnswer) {
    int opened = 0;
    // allowed | notifySince afterwards | denied row shown
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        // Holds the editor's callback so that the test can look at the editor between the request
        // and the answer. It is declared before the editor and so outlives it.
        std::function<void(bool)> pending;
        ExploreTrackerEditor::Notifications notifications{
            [&](std::function<void(bool)> answer) { pending = std::move(answer); }, [&] { ++opened; }};
        ExploreTrackerEditor editor(theme, *store, trackerOf("A", "Alpha"), false, {}, notifications);
        editor.notifySwitch()->click();
        // Until the desktop answers the switch shows off and takes no click.
        ASSERT_TRUE(pending);
        EXPECT_FALSE(editor.notifySwitch()->isChecked());
        EXPECT_FALSE(editor.notifySwitch()->isEnabled());
        EXPECT_TRUE(editor.requestingPermission());
        // The answer takes effect inside this call, so the checks below need no event loop. A yes
        // stores the current time in notifySince; a no leaves it empty and shows the denied row.
        pending(allowed);
        EXPECT_TRUE(editor.notifySwitch()->isEnabled());
        EXPECT_EQ(editor.tracker().notifySince.has_value(), allowed);
        if (allowed) {
            EXPECT_EQ(editor.tracker().notifySince, clock);
        }
        EXPECT_EQ(editor.notifySwitch()->isChecked(), allowed);
        EXPECT_EQ(editor.deniedRow()->isHidden(), allowed);
        if (!allowed) {
            savePicture(editor, "ExploreTrackerEditorNotificationsOff.png");
            editor.deniedRow()->findChild<QPushButton*>()->click();
            EXPECT_EQ(opened, 1);
        } else {
            // Switching off clears the date at once; no answer from the desktop is awaited.
            editor.notifySwitch()->click();
            EXPECT_FALSE(editor.tracker().notifySince.has_value());
        }
    }
}

TEST_F(ExploreTrackersViewTest, DetailOfATrackerWithoutMentions) {
    // The report is made by hand, so the detail can be tested without a page, a request or a
    // loaded snapshot.
    ExploreTrackerReport report;
    report.tracker = ExploreTracker("A", "Alpha", {"price", "prices"}, 0, Date{1000}, std::nullopt, std::nullopt);
    report.byTerm = {{"price", 0}, {"prices", 0}};
    ExploreTrackerDetail detail(theme, *store, report, clock, {});
    ASSERT_EQ(detail.tiles().size(), 4U);
    const char* spoken[] = {"Mentions, 0", "Meetings, 0", "Last mentioned, Never", "New since last visit, 0"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(detail.tiles()[i]->accessibleName(), spoken[i]);
    }
    // A word without mentions keeps its row and says "0 lines"; the rows are not limited to words
    // that were heard.
    ASSERT_EQ(detail.wordRows().size(), 2U);
    for (const auto& [word, lines] : detail.wordRows()) {
        EXPECT_EQ(lines, "0 lines") << word.toStdString();
    }
    EXPECT_FALSE(detail.showsMentions());
    EXPECT_EQ(detail.speakerRows(), 0);
    EXPECT_TRUE(detail.links().empty());
}

// At the least window the detail pane is narrow: a meeting's long title in
// the mentions is elided, and the detail is no wider for it than for a short
// one, so that "Edit…" and the right column of tiles are in the first view.
TEST_F(ExploreTrackersViewTest, ALongMeetingTitleDoesNotWidenTheDetail) {
    const auto leastWidth = [&](const std::string& title) {
        ExploreTrackerReport report;
        report.tracker = ExploreTracker("A", "Alpha", {"price"}, 3, Date{1000}, Date{5000}, std::nullopt);
        report.byTerm = {{"price", 2}};
        // The title is passed as the id, from which hitsOf makes "Meeting " plus the title. The
        // long speaker name, the two moments and the start one second after the visit are the same
        // in both measurements, so a difference in width could come from the title alone.
        report.meetings = {hitsOf(title, 5001, 2, "Benjamin Carter-Whitfield")};
        ExploreTrackerDetail detail(theme, *store, report, clock, {});
        return detail.minimumSizeHint().width();
    };
    const int shortTitle = leastWidth("Sync");
    const int longTitle =
        leastWidth("Quarterly pricing and packaging review with Contoso Pharmaceuticals and the Northwind Traders team");
    EXPECT_EQ(longTitle, shortTitle);
    // Equal widths alone would not do, since both could be too wide; this ties them to the least
    // width the split gives the detail pane.
    EXPECT_LE(longTitle, ExploreSplit::detailLeast);
}

TEST_F(ExploreTrackersViewTest, DetailListsTwentyFiveMeetingsWithThreeMomentsAndNewBadges) {
    ExploreTrackerReport report;
    report.tracker = ExploreTracker("A", "Alpha", {"price"}, 3, Date{1000}, Date{5000}, std::nullopt);
    report.byTerm = {{"price", 40}};
    const char* speakers[] = {"Ann", "Bo", "Cy", "Di", "Ed", "Flo"};
    for (int i = 0; i < 30; ++i) {
        // Newest first: the first at one second past the visit, the second
        // exactly at it.
        report.meetings.push_back(hitsOf("m" + std::to_string(i), 5001 - i, i == 0 ? 5 : 1, speakers[i % 6]));
    }
    ExploreTrackerDetail detail(theme, *store, report, clock, {});
    EXPECT_EQ(detail.links().size(), 25U);
    // The list stops at 25 meetings, but the sequence holds all 30. The "5×" below likewise gives
    // the full number of mentions, though three of them are shown.
    EXPECT_EQ(detail.sequence().size(), 30U);
    EXPECT_EQ(detail.links()[0]->detailLabel()->text(), "5\u00D7");
    // Three rows for the first meeting, which has five mentions, and one for each of the 24 others
    // listed.
    EXPECT_EQ(detail.momentRows(), 3 + 24);
    // The rows' moments are made from the mentions as they are shown.
    const auto rows = detail.findChildren<ExploreMomentRow*>();
    ASSERT_EQ(rows.size(), 27);
    // Row 2 is the third moment of m0, utterance 2, which runs from 20 to 24 seconds. Row 3
    // already belongs to m1, whose speaker is speakers[1], "Bo".
    EXPECT_EQ(rows[2]->moment(), report.meetings[0].mention(2));
    EXPECT_EQ(rows[2]->moment().meetingTitle, "Meeting m0");
    EXPECT_EQ(rows[2]->moment().offset, 20);
    EXPECT_EQ(rows[2]->moment().end, 24);
    EXPECT_EQ(rows[3]->moment().speaker, "Bo");
    // "New" means strictly later than the visit: 5001 counts, while 5000 does not.
    EXPECT_EQ(detail.newBadges(), 1);
    // Six people speak and five are listed.
    EXPECT_EQ(detail.speakerRows(), 5);
    // Taken from byTerm, where the test put 40, and not counted from the 34 mentions in the
    // meetings.
    EXPECT_EQ(detail.wordRows()[0].second, "40 lines");
}

// On the selected row the tracker's dot and sparkline stay visible against
// the highlight, whichever of the eight colours the tracker has (one of
// them is the accent the highlight is drawn in), in light and dark.
TEST_F(ExploreTrackersViewTest, TheSelectedRowsDotAndSparklineStandOutFromTheHighlight) {
    loadSnapshot();
    std::vector<ExploreTracker> trackers;
    for (std::int64_t colour = 0; colour < 8; ++colour) {
        trackers.push_back(trackerOf("T" + std::to_string(colour), "Tracker " + std::to_string(colour), colour));
    }
    setTrackers(trackers);
    for (const Theme& shown : {Theme{}, Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}}) {
        SCOPED_TRACE(shown.scheme == Theme::Scheme::dark ? "dark" : "light");
        // Set on the application before the frame is made, so the selection in the list is drawn
        // with the highlight of the theme under test.
        QApplication::setPalette(shown.windowPalette());
        QWidget frame;
        frame.resize(960, 700);
        auto* layout = new QVBoxLayout(&frame);
        auto* view = new ExploreTrackersView(shown, *store, store->explore().snapshot(), {}, &frame);
        // The marks are dropped, so choosing tracker after tracker writes no visit to the store.
        view->setSchedule([](std::function<void()>) {});
        layout->addWidget(view);
        // An active window: its selection is drawn in the accent.
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        settle(*view);
        for (const ExploreTracker& tracker : trackers) {
            SCOPED_TRACE(tracker.name);
            view->select(tracker.id);
            QApplication::processEvents();
            QListWidget* sidebar = view->sidebar();
            QWidget* row = nullptr;
            for (int index = 0; index < sidebar->count(); ++index) {
                // A row that stands for no tracker has a value that differs from the id, so the
                // loop passes over it.
                if (view->rowValue(index) == std::optional<std::string>(tracker.id)) {
                    row = sidebar->itemWidget(sidebar->item(index));
                }
            }
            ASSERT_NE(row, nullptr);
            // The list paints the highlight on its viewport, behind the row's widget. Grabbing the
            // row alone would miss the very background the parts have to stand out from.
            const QImage shot = sidebar->viewport()->grab().toImage();
            for (const char* part : {"trackerRowDot", "trackerRowSparkline"}) {
                auto* widget = row->findChild<QWidget*>(part);
                ASSERT_NE(widget, nullptr) << part;
                // The part's own coordinates are turned into those of the viewport, because that
                // is what the picture shows.
                QRect area(widget->mapTo(sidebar->viewport(), QPoint(0, 0)), widget->size());
                if (auto* line = qobject_cast<ExploreSparkline*>(widget)) {
                    // The newest week's slot: its bar in the line's own
                    // colour (the older ones are fainter by design).
                    const int slot = area.width() / static_cast<int>(line->values().size());
                    // With 12 values and a width of 60, for example, a slot is 5 pixels wide and
                    // the area shrinks to the last slot at the right.
                    area.setLeft(area.right() - slot);
                }
                // Two pixels more on each side bring some of the highlight into the sample, so
                // that the part can be compared with what surrounds it.
                const test::AreaContrast seen = test::areaContrast(shot, area.adjusted(-2, -2, 2, 2));
                EXPECT_GE(seen.ratio, 3.0) << part << ": " << seen.ink.name().toStdString() << " on "
                                           << seen.background.name().toStdString();
            }
        }
        if (shown.scheme == Theme::Scheme::light) {
            savePicture(frame, "ExploreTrackersSelectedRow-light.png");
        }
    }
}

TEST_F(ExploreTrackersViewTest, Pictures) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Pricing"), trackerOf("B", "Competitor", 1), trackerOf("C", "Roadmap", 2)});
    // m1 lies after the creation of the trackers at 1000 and m2, at 900, before it. m1 is also
    // shared with the second tracker, which gives the board a pair to show.
    service->hits["A"] = {hitsOf("m1", 4'999'000, 2), hitsOf("m2", 900)};
    service->hits["B"] = {hitsOf("m1", 4'999'000)};
    for (const Theme& shown :
         {Theme{}, Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false},
          Theme{Theme::Selection::sunset, Theme::Scheme::light, false},
          Theme{Theme::Selection::sunset, Theme::Scheme::dark, false}}) {
        const std::string suffix = std::string(Theme::rawValue(shown.selection)) +
                                   (shown.scheme == Theme::Scheme::dark ? "-dark" : "-light");
        QWidget frame;
        frame.setPalette(shown.windowPalette());
        frame.resize(960, 700);
        auto* layout = new QVBoxLayout(&frame);
        auto* view = new ExploreTrackersView(shown, *store, store->explore().snapshot(), {}, &frame);
        // Without this, choosing A in the first theme would store a visit, and the pictures in the
        // later themes would show other counts of new meetings.
        view->setSchedule([](std::function<void()>) {});
        layout->addWidget(view);
        settle(*view);
        // Two weeks back, 11 - 9, so the board's picture includes the week's legend.
        view->setSelectedWeek(9);
        savePicture(frame, "ExploreTrackersBoard-" + suffix + ".png");
        view->select("A");
        savePicture(frame, "ExploreTrackersDetail-" + suffix + ".png");

        ExploreTrackerEditor created(shown, *store, ExploreTrackersRules::newTracker("N", 0, clock), true, {}, {});
        // The editor is no child of the frame and does not inherit its palette, so it is given the
        // theme's own.
        created.setPalette(shown.windowPalette());
        created.setDraft("price, prices");
        created.submitDraft();
        savePicture(created, "ExploreTrackerEditorNew-" + suffix + ".png");
        ExploreTrackerEditor edited(shown, *store, stored()[1], false, {}, {});
        edited.setPalette(shown.windowPalette());
        savePicture(edited, "ExploreTrackerEditorEdit-" + suffix + ".png");
        // Answers no from within the request itself, so the refusal is already in place when
        // click() returns and the picture can be taken at once.
        const ExploreTrackerEditor::Notifications refused{[](std::function<void(bool)> answer) { answer(false); },
                                                          [] {}};
        ExploreTrackerEditor off(shown, *store, stored()[0], false, {}, refused);
        off.setPalette(shown.windowPalette());
        off.notifySwitch()->click();
        ASSERT_TRUE(off.notificationsDenied());
        savePicture(off, "ExploreTrackerEditorNotificationsOff-" + suffix + ".png");
    }
}

// The desktop turning dark with the page on screen: the trackers' rows in
// their colours and the chosen tracker's detail are drawn in the dark
// theme, as on a page made dark.
TEST_F(ExploreTrackersViewTest, ASwitchOfTheSchemeDrawsThePageAsOneMadeInIt) {
    loadSnapshot();
    setTrackers({trackerOf("A", "Pricing"), trackerOf("B", "Competitor", 1), trackerOf("C", "Roadmap", 2)});
    service->hits["A"] = {hitsOf("m1", 4'999'000, 2), hitsOf("m2", 900)};
    service->hits["B"] = {hitsOf("m1", 4'999'000)};
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    // A frame with the page, the tracker A chosen.
    struct Shown {
        // The frame owns the page, so `view` is a plain pointer that is good for as long as the
        // frame.
        QWidget frame;
        ExploreTrackersView* view = nullptr;
    };
    const auto show = [&](Shown& shown, const Theme& pageTheme) {
        shown.frame.resize(960, 700);
        auto* layout = new QVBoxLayout(&shown.frame);
        shown.view = new ExploreTrackersView(pageTheme, *store, store->explore().snapshot(), {}, &shown.frame);
        // Both pages read the same store. A visit stored by the first would change the new
        // meetings shown on the second, and the pictures would differ for a reason other than the
        // theme.
        shown.view->setSchedule([](std::function<void()>) {});
        layout->addWidget(shown.view);
        // The frame goes through the whole process of being shown, with its layout and style, but
        // no window appears on the screen.
        shown.frame.setAttribute(Qt::WA_DontShowOnScreen);
        shown.frame.show();
        settle(*shown.view);
        shown.view->select("A");
        serveLayout();
    };
    Shown switched;
    show(switched, theme);
    // The application's palette changes first and the page's theme after it, with the layout
    // served in between, as when the desktop turns dark under an open page.
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::trackers, switched.view, dark);
    serveLayout();
    const QImage picture = switched.frame.grab().toImage();
    // The page to compare with is made after the palette has turned dark, so it has never been
    // drawn in the light theme.
    Shown made;
    show(made, dark);
    expectSamePicture(picture, made.frame.grab().toImage(), "explore-trackers-scheme-switch");
    // The palette belongs to the whole application, so it is put back for the tests that run after
    // this one.
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
