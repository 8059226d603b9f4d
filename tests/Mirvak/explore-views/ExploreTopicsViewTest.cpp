// The Topics page over a real recorder and settings file: what it shows
// for no topics, which topic it selects, the filter setting, pinning,
// hiding and tracking as undoable steps in the window's history, the
// detail's cards, related topics and meeting links, and pictures of the
// page.

#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore-views/ExploreTopicsChart.h"
#include "Mirvak/explore-views/ExploreTopicsView.h"
#include "Mirvak/explore-views/TrendBadge.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"
#include "tests/Mirvak/explore-views/TopicSamples.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

using Filter = ExploreTopicsView::Filter;
using Trend = ExploreTopic::Trend;

class ExploreTopicsViewTest : public ExploreViewsFixture {
protected:
    // Budget (pinned in some cases), hiring, roadmap and pricing over the
    // library's two meetings; pricing is hidden by the "Rising" filter.
    std::shared_ptr<ExploreSnapshot> snapshot() {
        auto made = std::make_shared<ExploreSnapshot>();
        ExploreMeeting weekly;
        weekly.id = weeklyID;
        weekly.title = "Weekly sync";
        weekly.startedAt = Date{1741080600};
        weekly.features.terms = {{"budget", {"budget", 1, {}}}};
        ExploreMeeting planning;
        planning.id = planningID;
        planning.title = "Planning";
        planning.startedAt = Date{1740994200};
        planning.features.terms = {{"budget", {"budget", 2, {}}}};
        made->corpus = ExploreCorpus::of({weekly, planning}, {});

        ExploreTopic budget = topicNamed("budget", "budget", 5, Trend::rising);
        budget.meetingIDs = {weeklyID, planningID, "gone"};
        budget.mentions = 1234;
        budget.firstSeen = Date{1740994200};
        budget.lastSeen = Date{1741080600};
        budget.fromSummary = true;
        budget.related = {"pricing", "nobody has this title"};
        ExploreMoment said = momentOf(weeklyID, "Weekly sync", 42, std::string("Ana"));
        said.text = "The budget for the spring launch is settled.";
        budget.samples = {said};
        made->topics.push_back(budget);
        made->topics.push_back(topicNamed("hiring", "hiring", 9, Trend::rising));
        made->topics.push_back(topicNamed("roadmap", "roadmap", 7, Trend::rising));
        ExploreTopic pricing = topicNamed("pricing", "pricing", 2, Trend::fading);
        pricing.meetingIDs = {planningID};
        made->topics.push_back(pricing);
        return made;
    }

    static std::vector<std::string> rows(const ExploreTopicsView& view) {
        std::vector<std::string> terms;
        for (int row = 0; row < view.rowCount(); ++row) {
            terms.push_back(view.rowData(row, ExploreTopicsView::termRole).toString().toStdString());
        }
        return terms;
    }

    static std::vector<std::string> cardTitles(const ExploreTopicsView& view) {
        std::vector<std::string> titles;
        for (const ExploreCard* card : view.detail()->findChildren<ExploreCard*>()) {
            titles.push_back(card->titleLabel() ? card->titleLabel()->text().toStdString() : "");
        }
        return titles;
    }

    static std::vector<std::pair<std::string, bool>> menuItems(QMenu& menu) {
        std::vector<std::pair<std::string, bool>> items;
        for (QAction* action : menu.actions()) {
            items.emplace_back(action->isSeparator() ? "---" : action->text().toStdString(), action->isEnabled());
        }
        return items;
    }

    static QAction* item(QMenu& menu, const std::string& text) {
        for (QAction* action : menu.actions()) {
            if (action->text().toStdString() == text) {
                return action;
            }
        }
        return nullptr;
    }

    void show(QWidget& widget) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.resize(1100, 900);
        widget.show();
        QApplication::processEvents();
    }
};

TEST_F(ExploreTopicsViewTest, ASnapshotWithoutTopicsShowsOnlyTheEmptyState) {
    ExploreTopicsView view(theme, *store, std::make_shared<ExploreSnapshot>());
    show(view);
    ASSERT_NE(view.emptyState(), nullptr);
    EXPECT_EQ(view.emptyState()->title()->text(), "No Topics Yet");
    EXPECT_EQ(view.emptyState()->description()->text(),
              "Topics appear when the same subject comes up in at least two transcribed meetings.");
    EXPECT_EQ(view.split(), nullptr);
    EXPECT_EQ(view.listColumn(), nullptr);
    EXPECT_EQ(view.filterButtons(), nullptr);
    EXPECT_FALSE(view.selection().has_value());

    // Topics arriving later bring the list and select the first of them.
    view.setSnapshot(snapshot());
    ASSERT_NE(view.split(), nullptr);
    EXPECT_EQ(view.emptyState(), nullptr);
    EXPECT_EQ(view.selection(), std::optional<std::string>("hiring"));
}

TEST_F(ExploreTopicsViewTest, TheFirstRowIsSelectedOnShowAndTheFilterIsASetting) {
    ExploreTopicsView view(theme, *store, snapshot());
    EXPECT_FALSE(view.selection().has_value()); // not before it is on screen
    show(view);
    EXPECT_EQ(rows(view), (std::vector<std::string>{"hiring", "roadmap", "budget", "pricing"}));
    EXPECT_EQ(view.selection(), std::optional<std::string>("hiring"));
    EXPECT_EQ(view.currentRow(), std::optional<int>(0));
    EXPECT_EQ(view.rowData(2, ExploreTopicsView::captionRole).toString(), "3 meetings");
    EXPECT_EQ(view.rowData(3, ExploreTopicsView::captionRole).toString(), "1 meeting");
    EXPECT_EQ(view.rowData(3, Qt::AccessibleTextRole).toString().toStdString(),
              "pricing, Fading, 1 meeting, Weekly trend, oldest to newest: 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 1");

    // The segments in the order of the filters; "Fading" leaves hiring
    // selected and shown though the list no longer has it.
    std::vector<std::string> segments;
    for (QAbstractButton* button : view.filterButtons()->buttons()) {
        segments.push_back(button->text().toStdString());
    }
    EXPECT_EQ(segments, (std::vector<std::string>{"All", "New", "Rising", "Fading", "Pinned"}));
    view.filterButtons()->button(3)->click();
    EXPECT_EQ(view.filter(), Filter::fading);
    EXPECT_EQ(rows(view), (std::vector<std::string>{"pricing"}));
    EXPECT_EQ(view.selection(), std::optional<std::string>("hiring"));
    EXPECT_EQ(view.currentRow(), std::nullopt);
    EXPECT_FALSE(view.detail()->isEmpty());
    EXPECT_EQ(defaults->string("explore.topics.filter"), std::optional<std::string>("fading"));

    // Typing narrows by title; a search without results shows the view for
    // one over the list.
    view.setFilter(Filter::all);
    QTest::keyClicks(view.listColumn()->searchField(), "ROAD");
    EXPECT_EQ(rows(view), (std::vector<std::string>{"roadmap"}));
    view.setSearch("zzz");
    EXPECT_TRUE(view.noResults()->isVisible());
    EXPECT_EQ(view.noResults()->title()->text(), "No Results for \u201Czzz\u201D");

    // A new page reads the stored filter; an unknown stored value is "All".
    ExploreTopicsView again(theme, *store, snapshot());
    EXPECT_EQ(again.filter(), Filter::all);
    defaults->setString("explore.topics.filter", "steady");
    ExploreTopicsView unknown(theme, *store, snapshot());
    EXPECT_EQ(unknown.filter(), Filter::all);
    defaults->setString("explore.topics.filter", "rising");
    ExploreTopicsView rising(theme, *store, snapshot());
    EXPECT_EQ(rising.filter(), Filter::rising);
    EXPECT_TRUE(rising.filterButtons()->button(2)->isChecked());
}

TEST_F(ExploreTopicsViewTest, PinnedWithNothingPinnedSelectsNothing) {
    defaults->setString("explore.topics.filter", "pinned");
    ExploreTopicsView view(theme, *store, snapshot());
    show(view);
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_FALSE(view.selection().has_value());
    EXPECT_TRUE(view.detail()->isEmpty());
    EXPECT_EQ(view.detail()->placeholder()->title()->text(), "Select a topic");
    EXPECT_TRUE(view.noResults()->isVisible());
}

TEST_F(ExploreTopicsViewTest, PinHideAndTrackAreUndoableStepsOfTheWindowsHistory) {
    QUndoStack history;
    ExploreTopicsView view(theme, *store, snapshot(), &history);
    show(view);
    std::unique_ptr<QMenu> menu(view.topicMenu("budget", nullptr));
    EXPECT_EQ(menuItems(*menu), (std::vector<std::pair<std::string, bool>>{
                                    {"Pin", true}, {"Hide Topic", true}, {"---", true}, {"Track as Keyword", true}}));

    // Pin: to the top of the list with the pin, saved, "Pin Topic".
    item(*menu, "Pin")->trigger();
    EXPECT_EQ(rows(view), (std::vector<std::string>{"budget", "hiring", "roadmap", "pricing"}));
    EXPECT_TRUE(view.rowData(0, ExploreTopicsView::pinnedRole).toBool());
    EXPECT_EQ(history.undoText(), "Pin Topic");
    EXPECT_EQ(ExploreUserStore(defaults).state().pinnedTopics, std::set<std::string>{"budget"});
    history.undo();
    EXPECT_EQ(rows(view), (std::vector<std::string>{"hiring", "roadmap", "budget", "pricing"}));
    EXPECT_TRUE(ExploreUserStore(defaults).state().pinnedTopics.empty());
    history.redo();
    EXPECT_EQ(rows(view).front(), "budget");
    view.fillTopicMenu(*menu, "budget");
    EXPECT_EQ(menu->actions()[0]->text(), "Unpin");

    // Hide: gone from the list, still selected and shown, "Hide Topic";
    // "Show Hidden Topics" brings it back marked as hidden.
    view.setSelection("budget");
    item(*menu, "Hide Topic")->trigger();
    EXPECT_EQ(rows(view), (std::vector<std::string>{"hiring", "roadmap", "pricing"}));
    EXPECT_EQ(view.selection(), std::optional<std::string>("budget"));
    EXPECT_FALSE(view.detail()->isEmpty());
    EXPECT_EQ(history.undoText(), "Hide Topic");
    view.showHiddenAction()->trigger();
    EXPECT_TRUE(view.showsHidden());
    ASSERT_EQ(rows(view).front(), "budget");
    EXPECT_TRUE(view.rowData(0, ExploreTopicsView::hiddenRole).toBool());
    EXPECT_FALSE(view.rowData(1, ExploreTopicsView::hiddenRole).toBool());
    history.undo();
    EXPECT_FALSE(view.rowData(0, ExploreTopicsView::hiddenRole).toBool());
    history.redo();
    EXPECT_TRUE(ExploreUserStore(defaults).state().hiddenTopics.count("budget") > 0);

    // Track: a tracker named "Budget" that does not notify; the item is
    // then disabled for the topic; undo takes the tracker away again.
    view.fillTopicMenu(*menu, "budget");
    item(*menu, "Track as Keyword")->trigger();
    EXPECT_EQ(history.undoText(), "Track Keyword");
    {
        const ExploreUserState saved = ExploreUserStore(defaults).state();
        ASSERT_EQ(saved.trackers.size(), 1u);
        EXPECT_EQ(saved.trackers[0].name, "Budget");
        EXPECT_EQ(saved.trackers[0].terms, std::vector<std::string>{"budget"});
        EXPECT_EQ(saved.trackers[0].colorIndex, 0);
        EXPECT_FALSE(saved.trackers[0].notifySince.has_value());
        EXPECT_TRUE(Uuid::parse(saved.trackers[0].id).has_value());
        EXPECT_EQ(saved.trackers[0].id, Uuid::parse(saved.trackers[0].id)->text()) << "upper case";
    }
    EXPECT_EQ(view.selection(), std::optional<std::string>("budget")); // the page stays as it was
    view.fillTopicMenu(*menu, "budget");
    EXPECT_FALSE(item(*menu, "Track as Keyword")->isEnabled());
    view.fillTopicMenu(*menu, "hiring");
    EXPECT_TRUE(item(*menu, "Track as Keyword")->isEnabled());
    history.undo();
    EXPECT_TRUE(store->explore().user().state().trackers.empty());
    EXPECT_TRUE(ExploreUserStore(defaults).state().trackers.empty());
    history.redo();
    EXPECT_EQ(store->explore().user().state().trackers.size(), 1u);
    EXPECT_EQ(history.count(), 3);

    // With the most trackers a user keeps, no topic can be tracked.
    store->explore().user().update([](ExploreUserState& state) {
        while (state.trackers.size() < static_cast<std::size_t>(KeywordTrackers::maximumTrackers)) {
            state.trackers.emplace_back("T" + std::to_string(state.trackers.size()), "t",
                                        std::vector<std::string>{"w" + std::to_string(state.trackers.size())}, 0,
                                        Date{0}, std::nullopt, std::nullopt);
        }
    });
    for (const char* term : {"hiring", "roadmap", "pricing"}) {
        view.fillTopicMenu(*menu, term);
        EXPECT_FALSE(item(*menu, "Track as Keyword")->isEnabled()) << term;
    }
    // A term the snapshot does not hold gives an empty menu.
    view.fillTopicMenu(*menu, "unknown");
    EXPECT_TRUE(menu->actions().isEmpty());
}

TEST_F(ExploreTopicsViewTest, TheDetailShowsTheTopicsFiguresChartRelatedLinesAndMeetings) {
    ExploreTopicsView view(theme, *store, snapshot());
    show(view);
    view.setSelection("budget");
    EXPECT_EQ(cardTitles(view),
              (std::vector<std::string>{"Last 12 weeks", "Comes up with", "What was said", "Meetings"}));
    EXPECT_NE(view.detail()->findChild<TrendBadge*>(), nullptr);
    EXPECT_NE(view.detail()->findChild<QWidget*>("exploreTopicFromSummaries"), nullptr);
    std::vector<std::string> tiles;
    for (const ExploreStatTile* tile : view.detail()->findChildren<ExploreStatTile*>()) {
        tiles.push_back(tile->titleLabel()->text().toStdString());
    }
    EXPECT_EQ(tiles, (std::vector<std::string>{"Meetings", "Mentions", "First heard", "Last heard"}));
    EXPECT_NE(view.detail()->findChild<QWidget*>("exploreTopicFigures"), nullptr);

    // The chart: 12 bars with their labels and its accessible name.
    ASSERT_NE(view.chart(), nullptr);
    EXPECT_EQ(view.chart()->bars()->count(), 12);
    EXPECT_EQ(view.chart()->weekAxis()->categories().front(), "\u221211w");
    EXPECT_EQ(view.chart()->weekAxis()->categories().back(), "This wk");
    EXPECT_EQ(view.chart()->accessibleName(), "Mentions per week for budget");
    EXPECT_EQ(view.chart()->height(), 140);

    // The sample line shows its meeting.
    ASSERT_EQ(view.detail()->findChildren<ExploreMomentRow*>().size(), 1);

    // Links for the ids the corpus holds ("gone" has none), with the
    // counts of the term in each meeting.
    ASSERT_EQ(view.meetingLinks().size(), 2u);
    EXPECT_EQ(view.meetingLinks()[0]->detailLabel()->text(), "1 mention");
    EXPECT_EQ(view.meetingLinks()[1]->detailLabel()->text(), "2 mentions");

    // A related title no topic has does nothing; "pricing" selects the
    // topic even where the filter keeps it out of the list.
    view.setFilter(Filter::rising);
    ASSERT_EQ(view.relatedButtons().size(), 2u);
    view.relatedButtons()[1]->click();
    EXPECT_EQ(view.selection(), std::optional<std::string>("budget"));
    view.relatedButtons()[0]->click();
    QApplication::processEvents();
    EXPECT_EQ(view.selection(), std::optional<std::string>("pricing"));
    EXPECT_EQ(view.currentRow(), std::nullopt);
    EXPECT_FALSE(view.detail()->isEmpty());
    // Without related topics, no "Comes up with"; a meeting without a count
    // for the term links without a detail.
    EXPECT_EQ(cardTitles(view), (std::vector<std::string>{"Last 12 weeks", "What was said", "Meetings"}));
    ASSERT_EQ(view.meetingLinks().size(), 1u);
    EXPECT_TRUE(view.meetingLinks()[0]->detailLabel() == nullptr ||
                view.meetingLinks()[0]->detailLabel()->text().isEmpty() ||
                view.meetingLinks()[0]->detailLabel()->isHidden());

    // A newer snapshot without the selected topic shows the placeholder.
    auto newer = snapshot();
    newer->topics.pop_back();
    view.setSnapshot(newer);
    EXPECT_EQ(view.selection(), std::optional<std::string>("pricing"));
    EXPECT_TRUE(view.detail()->isEmpty());
}

TEST_F(ExploreTopicsViewTest, ThirtyMeetingsGiveTwentyLinksThatOpenWithAllThirty) {
    std::vector<std::string> ids{weeklyID, planningID};
    for (int index = 0; index < 28; ++index) {
        ids.push_back(Archive::read(addMeeting("Meeting " + std::to_string(index), 1740000000 + index * 3600.0)).id());
    }
    bool landed = false;
    store->reloadArchive(false, [&] { landed = true; });
    ASSERT_TRUE(serveUntil([&] { return landed; }));

    auto made = std::make_shared<ExploreSnapshot>();
    std::vector<ExploreMeeting> meetings;
    for (const std::string& id : ids) {
        ExploreMeeting meeting;
        meeting.id = id;
        meeting.title = "Meeting";
        meetings.push_back(meeting);
    }
    made->corpus = ExploreCorpus::of(meetings, {});
    ExploreTopic topic = topicNamed("budget", "budget", 1);
    topic.meetingIDs = ids;
    made->topics = {topic};

    ExploreTopicsView view(theme, *store, made);
    show(view);
    ASSERT_EQ(view.meetingLinks().size(), 20u);
    view.meetingLinks()[3]->click();
    EXPECT_EQ(store->selection(), std::optional<std::string>(ids[3]));
    ASSERT_TRUE(store->reviewSequence().has_value());
    ASSERT_EQ(store->reviewSequence()->meetings.size(), 30u);
    for (std::size_t index = 0; index < ids.size(); ++index) {
        EXPECT_EQ(store->reviewSequence()->meetings[index].id, ids[index]);
    }
}

TEST_F(ExploreTopicsViewTest, PicturesInLightAndDark) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme shown{Theme::Selection::defaultTheme, scheme, false};
        QApplication::setPalette(shown.windowPalette());
        const std::string suffix = scheme == Theme::Scheme::dark ? "dark.png" : "light.png";
        SCOPED_TRACE(suffix);
        store->explore().user().setState({});
        {
            ExploreTopicsView view(shown, *store, snapshot());
            view.resize(1100, 1300);
            view.togglePinned("pricing");
            view.toggleHidden("roadmap");
            view.setShowsHidden(true);
            view.setSelection("budget");
            savePicture(view, "explore-topics-" + suffix);
            // The list alone, where the hidden roadmap row is at half
            // opacity beside the pinned pricing row.
            savePicture(*view.list(), "explore-topics-hidden-row-" + suffix);
            view.setFilter(Filter::pinned);
            view.setSearch("no such topic");
            savePicture(view, "explore-topics-no-results-" + suffix);
            view.setFilter(Filter::all);
        }
        ExploreTopicsView empty(shown, *store, std::make_shared<ExploreSnapshot>());
        empty.resize(900, 560);
        savePicture(empty, "explore-topics-empty-" + suffix);
    }
    QApplication::setPalette(theme.windowPalette());
}

// The desktop turning dark with the page on screen: the rows' sparklines
// and badges and the detail's chart are drawn in the dark theme, as on a
// page made dark.
TEST_F(ExploreTopicsViewTest, ASwitchOfTheSchemeDrawsThePageAsOneMadeInIt) {
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    ExploreTopicsView switched(theme, *store, snapshot());
    show(switched);
    serveLayout();
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::topics, &switched, dark);
    serveLayout();
    const QImage picture = switched.grab().toImage();
    ExploreTopicsView made(dark, *store, snapshot());
    show(made);
    serveLayout();
    expectSamePicture(picture, made.grab().toImage(), "explore-topics-scheme-switch");
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
