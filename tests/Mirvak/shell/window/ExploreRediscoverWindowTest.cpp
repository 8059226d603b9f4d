// Explore → Rediscover in the real window, on today's real date: a meeting
// of 8 days ago with a marked moment that has a note and a question nobody
// answers, "Should we drop the beta?", one of 30 days ago, and one started
// on today's day of the month in the nearest earlier month that has it.
// The sidebar's row is clicked; key 1 answers the moment (stored with an interval of 7.5 days, due three
// days on) and shows the question; key 2 retires it and the page is all
// caught up; "On this day" lists the month-old meeting. A screenshot of
// each state is kept.
#include "Mirvak/explore-views/ExploreCardTransition.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreRediscoverView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QLabel>
#include <QListView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mirvak::test {
namespace {

constexpr double day = 86'400;

class ExploreRediscoverWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        const Date now = Date::now();
        const ZonedCalendar calendar = ZonedCalendar::current();
        const Written planning = addTranscribedMeeting("Beta planning", Date{now.secondsSince1970 - 8 * day},
                                                       {"Let's look at the beta numbers.", "The signups doubled after the webinar.",
                                                        "Should we drop the beta?"});
        MomentMarker mark;
        mark.id = "mark-1";
        mark.offset = 60;
        mark.title = "Signups";
        mark.note = "Share the chart with sales.";
        MomentArtifacts::save({mark}, planning.folder, planning.id);
        addTranscribedMeeting("Roadmap review", Date{now.secondsSince1970 - 30 * day}, {"Here is the roadmap for the spring."});
        // The nearest earlier month that has today's day of the month: on
        // the 31st, a month ago may be the 30th, which is not "on this day".
        Date monthAgo = calendar.addingMonths(now, -1).value();
        for (int months = 2; calendar.fields(monthAgo)->day != calendar.fields(now)->day; ++months) {
            monthAgo = calendar.addingMonths(now, -months).value();
        }
        monthOld = addTranscribedMeeting("Hiring sync", monthAgo,
                                         std::vector<std::string>{"We talked about the open roles."})
                       .id;

        ASSERT_NO_FATAL_FAILURE(launch(3));
    }

    std::map<std::string, ExploreReviewState> storedReviews() const { return storedExploreState().reviewState; }

    std::string monthOld;
};

TEST_F(ExploreRediscoverWindowTest, AnswerTheMomentAndTheQuestionWithTheKeys) {
    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::rediscover)));
    ExploreRediscoverView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExploreRediscoverView*>();
        return page && page->isVisible() && page->rediscovery().has_value();
    })) << "the Rediscover board of the three meetings";
    EXPECT_NE(window->windowTitle().toStdString().find("Rediscover"), std::string::npos)
        << window->windowTitle().toStdString();
    ASSERT_EQ(page->rediscovery()->session.size(), 2u);
    const ExploreRediscovery::Card moment = page->rediscovery()->session[0];
    const ExploreRediscovery::Card question = page->rediscovery()->session[1];
    ASSERT_EQ(moment.kind, ExploreRediscovery::Card::Kind::moment);
    ASSERT_EQ(question.kind, ExploreRediscovery::Card::Kind::question);
    EXPECT_EQ(question.moment.text, "Should we drop the beta?");
    EXPECT_EQ(page->counterLabel()->text(), "1 of 2");

    // "On this day" lists the month-old meeting.
    std::vector<std::string> days;
    for (auto* link : page->onThisDayContent()->findChildren<ExploreMeetingLink*>()) {
        days.push_back(link->titleLabel()->fullText().toStdString());
    }
    EXPECT_NE(std::find(days.begin(), days.end(), "Hiring sync"), days.end()) << days.size();
    screenshot("real-explore-rediscover.png");

    // The keys work once the page has the focus, as after a click into it.
    ASSERT_TRUE(clickOn(page->counterLabel()));
    const double before = Date::now().secondsSince1970;
    ASSERT_TRUE(pressKeys("1"));
    ASSERT_TRUE(serveUntil([&] { return page->reviewedThisVisit() == 1; }));
    const double after = Date::now().secondsSince1970;
    const auto stored = storedReviews();
    ASSERT_EQ(stored.count(moment.key), 1u);
    EXPECT_DOUBLE_EQ(stored.at(moment.key).interval, 7.5);
    EXPECT_GE(stored.at(moment.key).due.secondsSince1970, std::floor(before) + 3 * day);
    EXPECT_LE(stored.at(moment.key).due.secondsSince1970, std::ceil(after) + 3 * day);
    EXPECT_FALSE(stored.at(moment.key).retired);
    ASSERT_NE(page->currentCard(), nullptr);
    EXPECT_EQ(page->currentCard()->key, question.key);
    // The next card slides in; the picture once it has settled.
    ASSERT_TRUE(serveUntil([&] { return !page->transition()->isAnimating(); }));
    screenshot("real-explore-rediscover-question.png");

    ASSERT_TRUE(pressKeys("2"));
    ASSERT_TRUE(serveUntil([&] { return page->reviewedThisVisit() == 2; }));
    ASSERT_EQ(storedReviews().count(question.key), 1u);
    EXPECT_TRUE(storedReviews().at(question.key).retired);
    ASSERT_NE(page->doneView(), nullptr);
    EXPECT_EQ(page->doneView()->title()->text(), "All caught up");
    EXPECT_EQ(page->currentCard(), nullptr);
    ASSERT_TRUE(serveUntil([&] { return !page->transition()->isAnimating(); }));
    screenshot("real-explore-rediscover-caught-up.png");
}

} // namespace
} // namespace mirvak::test
