/*
 * Drives the Explore screen through its loads with a service that hands out futures and leaves
 * their completion to the test. Showing the view requests a build, the test fulfils or fails the
 * matching promise, and the event loop then runs until the model has stopped loading and the page,
 * counts, spinner and banner can be checked. The builds are numbered from 0 in the order they were
 * requested, and their count proves whether an action caused a load. Time comes from a settable
 * clock, because the start of the day is part of the key that decides on reloading.
 */
#include "Mirvak/explore-views/ExploreView.h"

#include "Mirvak/explore-views/ExploreGlossaryView.h"

#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreService.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

namespace mirvak::test {
namespace {

// A build service whose builds the test finishes by hand, counting them.
class CountingExploreService : public ExploreService {
public:
    CountingExploreService() : ExploreService(1) {}

    // Ignores the arguments, the stop token included, so a build stays open until the test sets
    // its promise. The promise's index is the build number that finish() and fail() take. Growing
    // the vector moves the promises, but futures already handed out keep their shared state.
    std::future<std::shared_ptr<const ExploreSnapshot>> build(Listing, Names, Date, ZonedCalendar,
                                                              std::stop_token) override {
        promises.emplace_back();
        return promises.back().get_future();
    }

    std::size_t builds() const { return promises.size(); }

    std::vector<std::promise<std::shared_ptr<const ExploreSnapshot>>> promises;
};

// Five meetings, three of them with a transcript line.
std::shared_ptr<const ExploreSnapshot> snapshotOfFive() {
    // The meetings lie one day apart, newest first. The first three get an utterance, which is
    // what "3 of 5 meetings transcribed" in the tests counts; the glossary stays empty.
    std::vector<ExploreMeeting> meetings;
    for (int index = 0; index < 5; ++index) {
        ExploreMeeting meeting;
        meeting.id = "M" + std::to_string(index);
        meeting.title = "Meeting " + std::to_string(index);
        meeting.startedAt = Date{1741080600.0 - index * 86400};
        if (index < 3) {
            meeting.utterances.push_back({"u", "microphone", 1, 2, "Hello there.", "You", true});
        }
        meetings.push_back(std::move(meeting));
    }
    auto snapshot = std::make_shared<ExploreSnapshot>();
    snapshot->corpus = ExploreCorpus::of(std::move(meetings), {});
    return snapshot;
}

class ExploreViewTest : public ExploreViewsFixture {
protected:
    ExploreViewTest() {
        exploreService = service;
        // The clock reads the member on each call, so a test moves time by assigning to now.
        exploreClock = [this] { return now; };
        store->setArchiveSection(ArchiveSection::explore(ExploreFeature::people));
        // Delivers what the section change may have queued before a test creates its view.
        QApplication::processEvents();
    }

    ~ExploreViewTest() override {
        // The model's waiting thread is joined with the store: no build may
        // be left open.
        for (auto& promise : service->promises) {
            // A promise already set by finish() or fail() throws a future_error here. It is
            // swallowed because the loop must reach the remaining promises, and because an
            // exception leaving a destructor ends the program.
            try {
                promise.set_exception(std::make_exception_ptr(CancellationError()));
            } catch (const std::future_error&) {
            }
        }
    }

    // The build must have been requested already, otherwise at() throws, and a promise can be set
    // once. The result reaches the model while events are served, hence the wait. A failed ASSERT
    // leaves this helper but not the calling test.
    void finish(std::size_t build, std::shared_ptr<const ExploreSnapshot> snapshot) {
        service->promises.at(build).set_value(std::move(snapshot));
        ASSERT_TRUE(serveUntil([&] { return !store->explore().isLoading(); }));
    }

    // The counterpart of finish(): the exception comes out of the future's get(), and the model
    // must stop loading after it as well.
    void fail(std::size_t build, const std::string& message) {
        service->promises.at(build).set_exception(std::make_exception_ptr(std::runtime_error(message)));
        ASSERT_TRUE(serveUntil([&] { return !store->explore().isLoading(); }));
    }

    std::shared_ptr<CountingExploreService> service = std::make_shared<CountingExploreService>();
    Date now{1741080600}; // 2025-03-04 09:30 UTC
};

// The key is read from a view that is not shown, so it needs no load. The 2 is the number of
// entries in the fixture's store.
TEST_F(ExploreViewTest, KeyJoinsTheRevisionsTheEntryCountAndTheStartOfTodayAndTurnsAtMidnight) {
    ExploreView view(*store, [this] { return theme; });
    // 2025-03-04 00:00 UTC is 762,739,200 seconds after 2001-01-01.
    const std::string today = fmt::format("{}:{}:2:762739200.0", store->archiveRevision(), store->momentsRevision());
    EXPECT_EQ(view.loadKey(), today);

    // One second before midnight the start of the day is unchanged. One second later it moves by
    // 86,400, from 762739200 to 762825600, and the key with it, although the store has not
    // changed.
    now = Date{1741132799}; // 23:59:59 the same day
    EXPECT_EQ(view.loadKey(), today);
    now = Date{1741132800}; // midnight
    EXPECT_EQ(view.loadKey(),
              fmt::format("{}:{}:2:762825600.0", store->archiveRevision(), store->momentsRevision()));

    // The expected text is built anew from the store's current revisions, so the key has to follow
    // them and must not be cached in the view.
    store->momentsDidChange();
    EXPECT_EQ(view.loadKey(),
              fmt::format("{}:{}:2:762825600.0", store->archiveRevision(), store->momentsRevision()));
    EXPECT_NE(view.loadKey(), today);
}

TEST_F(ExploreViewTest, ShowsTheLoadingViewUntilTheFirstSnapshotThenThePageWithItsCounts) {
    ExploreView view(*store, [this] { return theme; });
    view.resize(900, 600);
    EXPECT_EQ(service->builds(), 0u) << "nothing loads before the screen is shown";
    // Lets show() run the show events and makes isVisible() true for the children without opening
    // a window. On a view that was not shown, every isVisible() would be false and the checks
    // below would prove nothing.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    // Stops the test here if no build was requested, since finish(0) needs that promise.
    ASSERT_EQ(service->builds(), 1u);

    EXPECT_EQ(view.pageArea()->currentWidget(), view.loadingView());
    // The 2 comes from the store, before any archive is read; the "3 of 5" further down comes from
    // the snapshot. The numbers differ on purpose in this setup, so a label fed from the wrong
    // source would fail.
    EXPECT_EQ(view.loadingLabel()->text(), QString::fromUtf8("Reading 2 meetings…"));
    EXPECT_FALSE(view.countsRow()->isVisible());
    EXPECT_FALSE(view.banner()->isVisible());
    EXPECT_EQ(view.titleLabel()->text(), "People");
    EXPECT_EQ(view.subtitleLabel()->text(), "Who you meet and talk about, how often, and what with");
    savePicture(view, "ExploreView-loading.png");

    finish(0, snapshotOfFive());
    ASSERT_NE(view.page(), nullptr);
    EXPECT_EQ(view.pageArea()->currentWidget(), view.page());
    EXPECT_TRUE(view.countsRow()->isVisible());
    EXPECT_EQ(view.countsLabel()->text(), "3 of 5 meetings transcribed");
    EXPECT_FALSE(view.countsSpinner()->isVisible());
    EXPECT_FALSE(view.banner()->isVisible());

    // Showing again with nothing changed asks for the loaded key: no build.
    view.hide();
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(service->builds(), 1u);
}

TEST_F(ExploreViewTest, AFailedFirstLoadKeepsTheLoadingViewUnderTheBanner) {
    ExploreView view(*store, [this] { return theme; });
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    fail(0, "disk gone");

    EXPECT_EQ(view.pageArea()->currentWidget(), view.loadingView());
    EXPECT_TRUE(view.banner()->isVisible());
    // Checks the fixed start of the text alone; what follows describes the error.
    EXPECT_TRUE(view.banner()->text().startsWith("Explore could not read the archive: ")) << view.banner()->text().toStdString();
    EXPECT_FALSE(view.countsRow()->isVisible());
    savePicture(view, "ExploreView-failed.png");
}

TEST_F(ExploreViewTest, MarkingAMomentReloadsWithTheOldPageUnderASpinnerAndAFailureKeepsIt) {
    ExploreView view(*store, [this] { return theme; });
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    finish(0, snapshotOfFive());
    // Kept to prove by address that the reload leaves this very widget in place.
    QWidget* page = view.page();

    store->momentsDidChange();
    // The view is visible, so the new revision changes its key and leads to build 1 without
    // another show().
    ASSERT_TRUE(serveUntil([&] { return service->builds() == 2; }));
    EXPECT_EQ(view.page(), page);
    EXPECT_EQ(view.pageArea()->currentWidget(), page);
    EXPECT_TRUE(view.countsSpinner()->isVisible());
    EXPECT_FALSE(view.banner()->isVisible());

    fail(1, "disk gone");
    EXPECT_EQ(view.pageArea()->currentWidget(), page);
    EXPECT_TRUE(view.banner()->isVisible());
    EXPECT_FALSE(view.countsSpinner()->isVisible());
    // Still the counts of the first snapshot: a failed reload adds the banner and takes nothing
    // away.
    EXPECT_EQ(view.countsLabel()->text(), "3 of 5 meetings transcribed");
}

TEST_F(ExploreViewTest, AReloadKeepsTheGlossaryPageWithItsSearch) {
    auto withTerms = [] {
        // Copies the snapshot because the shared one is const. Each call returns a separate
        // object, so the terms of two loads have different addresses.
        auto snapshot = std::make_shared<ExploreSnapshot>(*snapshotOfFive());
        ExploreGlossaryTerm term;
        term.key = "kpi";
        term.term = "KPI";
        term.kind = ExploreEntityKind::acronym;
        snapshot->glossary = {term};
        return std::shared_ptr<const ExploreSnapshot>(snapshot);
    };
    // Set before the view exists, so that the first page it builds is the glossary; the cast below
    // gives null for another page.
    store->setArchiveSection(ArchiveSection::explore(ExploreFeature::glossary));
    QApplication::processEvents();
    ExploreView view(*store, [this] { return theme; });
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    finish(0, withTerms());
    auto* page = qobject_cast<ExploreGlossaryView*>(view.page());
    ASSERT_NE(page, nullptr);
    page->setSearch("kp");

    store->momentsDidChange();
    ASSERT_TRUE(serveUntil([&] { return service->builds() == 2; }));
    // Held in a variable so that the address of its term can be compared after the load.
    const auto next = withTerms();
    finish(1, next);
    EXPECT_EQ(view.page(), page);
    EXPECT_EQ(page->search(), "kp");
    // Compares addresses, not contents: the kept page must point into the new snapshot. A page
    // still showing the old one would find an equal term at another address.
    EXPECT_EQ(page->term("kpi"), &next->glossary.front());
}

TEST_F(ExploreViewTest, AHiddenScreenLoadsAChangedLibraryWhenItIsNextShown) {
    ExploreView view(*store, [this] { return theme; });
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    finish(0, snapshotOfFive());
    view.hide();

    // While hidden, the view lets the change pass; the comparison with the loaded key happens at
    // the next show(), which then requests the second build.
    store->momentsDidChange();
    QApplication::processEvents();
    EXPECT_EQ(service->builds(), 1u);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(service->builds(), 2u);
}

TEST_F(ExploreViewTest, SwitchingPagesLoadsNothingAndStopsTheClip) {
    ExploreView view(*store, [this] { return theme; });
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    finish(0, snapshotOfFive());
    play(momentOf(weeklyID, "Weekly sync", 12));

    store->setArchiveSection(ArchiveSection::explore(ExploreFeature::glossary));
    ASSERT_TRUE(serveUntil([&] { return view.feature() == ExploreFeature::glossary; }));
    // The page is not part of the load key, so a switch goes on using the loaded snapshot.
    EXPECT_EQ(service->builds(), 1u);
    EXPECT_FALSE(store->explore().isLoading());
    EXPECT_EQ(player().playingID(), std::nullopt);
    EXPECT_EQ(view.titleLabel()->text(), "Glossary");
    EXPECT_EQ(view.pageArea()->currentWidget(), view.page());

    // Hiding the screen stops a clip too.
    play(momentOf(weeklyID, "Weekly sync", 30));
    // No events are served between hide() and the check, so the clip has to stop within the call
    // itself.
    view.hide();
    EXPECT_EQ(player().playingID(), std::nullopt);
}

TEST_F(ExploreViewTest, ShowsTheClipProblemOnlyWhenTheModelHasNone) {
    // Columns: model's problem, clip player's problem, banner.
    struct Case {
        const char* name;
        std::optional<std::string> model;
        std::optional<std::string> clip;
        std::optional<std::string> banner;
    };
    // The last row separates empty from absent: a model problem that is set but holds no text must
    // give way to the clip's, where a test for has_value() alone would show an empty banner.
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"model only", "Explore could not read the archive: x", std::nullopt, "Explore could not read the archive: x"},
        {"clip only", std::nullopt, "This moment could not be played: y", "This moment could not be played: y"},
        {"both", "Explore could not read the archive: x", "This moment could not be played: y",
         "Explore could not read the archive: x"},
        {"empty model text", std::string(), "This moment could not be played: y", "This moment could not be played: y"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExploreView::bannerText(row.model, row.clip), row.banner);
    }
}

TEST_F(ExploreViewTest, WritesTheCountsInTheLocalesDigitsAndAlwaysSaysMeetings) {
    // The noun does not change with the number, so 1 gives "1 meetings". Thousands are grouped, as
    // 2,000 shows.
    EXPECT_EQ(ExploreView::loadingText(1), "Reading 1 meetings…");
    EXPECT_EQ(ExploreView::loadingText(2000), "Reading 2,000 meetings…");
    EXPECT_EQ(ExploreView::transcribedText(0, 0), "0 of 0 meetings transcribed");
    EXPECT_EQ(ExploreView::transcribedText(1200, 1500), "1,200 of 1,500 meetings transcribed");
}

TEST_F(ExploreViewTest, DrawsTheHeaderOfEveryPage) {
    ExploreView view(*store, [this] { return theme; });
    view.resize(960, 220);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    finish(0, snapshotOfFive());
    for (ExploreFeature feature : allExploreFeatures) {
        SCOPED_TRACE(std::string(toString(feature)));
        store->setArchiveSection(ArchiveSection::explore(feature));
        // The view follows the section through the event loop, so the header is read and drawn
        // after the feature has arrived; reading earlier could still find the previous title.
        ASSERT_TRUE(serveUntil([&] { return view.feature() == feature; }));
        EXPECT_EQ(view.titleLabel()->text().toStdString(), exploreFeatureTitle(feature));
        EXPECT_EQ(view.subtitleLabel()->text().toStdString(), exploreFeatureSubtitle(feature));
        savePicture(*view.header(), "ExploreHeader-" + std::string(toString(feature)) + ".png");
    }
    // Going through all the pages was served by the one snapshot from the start.
    EXPECT_EQ(service->builds(), 1u);
}

} // namespace
} // namespace mirvak::test
