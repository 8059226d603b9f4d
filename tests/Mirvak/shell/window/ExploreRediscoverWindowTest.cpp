// Explore → Rediscover in the real window, on today's real date: a meeting
// of 8 days ago with a marked moment that has a note and a question nobody
// answers, "Should we drop the beta?", one of 30 days ago, and one started
// on today's day of the month a month ago. The sidebar's row is clicked;
// key 1 answers the moment (stored with an interval of 7.5 days, due three
// days on) and shows the question; key 2 retires it and the page is all
// caught up; "On this day" lists the month-old meeting. A screenshot of
// each state is kept.
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/explore-views/ExploreCardTransition.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreRediscoverView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QLabel>
#include <QListView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

constexpr double day = 86'400;

class ExploreRediscoverWindowTest : public testing::Test {
protected:
    void SetUp() override {
        seedCompletedSetup(folder.path() / "defaults.json");
        fs::create_directories(library);
        const Date now = Date::now();
        const ZonedCalendar calendar = ZonedCalendar::current();
        recent = addMeeting("Beta planning", Date{now.secondsSince1970 - 8 * day},
                            {"Let's look at the beta numbers.", "The signups doubled after the webinar.",
                             "Should we drop the beta?"});
        MomentMarker mark;
        mark.id = "mark-1";
        mark.offset = 60;
        mark.title = "Signups";
        mark.note = "Share the chart with sales.";
        MomentArtifacts::save({mark}, recentFolder, recent);
        addMeeting("Roadmap review", Date{now.secondsSince1970 - 30 * day}, {"Here is the roadmap for the spring."});
        monthOld = addMeeting("Hiring sync", calendar.addingMonths(now, -1).value(),
                              {"We talked about the open roles."});

        defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        app = std::make_unique<MirvakApp>(libraryApplicationOptions(folder, library, defaults));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 3; }));
    }

    std::string addMeeting(const std::string& title, Date startedAt, const std::vector<std::string>& said) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{std::floor(startedAt.secondsSince1970)};
        meeting.state = SessionState::finalized;
        const fs::path created = Archive(library).create(meeting);
        const Meeting saved = Archive::read(created);
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < said.size(); ++i) {
            utterances.push_back({"u" + std::to_string(i), 30.0 * double(i + 1), 30.0 * double(i + 1) + 4, said[i],
                                  std::nullopt, std::nullopt});
        }
        TranscriptDocument document("T-" + saved.id(), saved.id(), "microphone", "whisper-small", "en", utterances);
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, created);
        if (title == "Beta planning") {
            recentFolder = created;
        }
        return saved.id();
    }

    bool clickSidebar(const ArchiveSection& section) {
        auto* sidebar = window->findChild<ArchiveSidebarView*>();
        if (!sidebar) {
            return false;
        }
        const int row = sidebar->rowOf(section);
        QListView* list = sidebar->list();
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QApplication::processEvents();
        return clickAt(list->viewport()->mapToGlobal(list->visualRect(index).center()));
    }

    std::map<std::string, ExploreReviewState> storedReviews() const {
        const UserDefaults reread(folder.path() / "defaults.json");
        const auto data = reread.data(ExploreUserStore::defaultsKey);
        if (!data) {
            return {};
        }
        return ExploreUserState::fromJSON(json::parse(*data)).reviewState;
    }

    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    fs::path recentFolder;
    std::string recent;
    std::string monthOld;
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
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
