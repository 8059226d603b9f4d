#include "Mirvak/explore-views/ExploreView.h"

#include "Mirvak/explore-views/ExploreGlossaryView.h"
#include "Mirvak/explore-views/ExploreRhythmDayChart.h"
#include "Mirvak/explore-views/ExploreRhythmView.h"
#include "Mirvak/explore-views/ExploreStatTile.h"

#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreService.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"
#include "tests/support/qt/Contrast.h"

#include <QApplication>
#include <QChart>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// A build service whose builds the test finishes by hand, counting them.
class CountingExploreService : public ExploreService {
public:
    CountingExploreService() : ExploreService(1) {}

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
        exploreClock = [this] { return now; };
        store->setArchiveSection(ArchiveSection::explore(ExploreFeature::people));
        QApplication::processEvents();
    }

    ~ExploreViewTest() override {
        // The model's waiting thread is joined with the store: no build may
        // be left open.
        for (auto& promise : service->promises) {
            try {
                promise.set_exception(std::make_exception_ptr(CancellationError()));
            } catch (const std::future_error&) {
            }
        }
    }

    void finish(std::size_t build, std::shared_ptr<const ExploreSnapshot> snapshot) {
        service->promises.at(build).set_value(std::move(snapshot));
        ASSERT_TRUE(serveUntil([&] { return !store->explore().isLoading(); }));
    }

    void fail(std::size_t build, const std::string& message) {
        service->promises.at(build).set_exception(std::make_exception_ptr(std::runtime_error(message)));
        ASSERT_TRUE(serveUntil([&] { return !store->explore().isLoading(); }));
    }

    std::shared_ptr<CountingExploreService> service = std::make_shared<CountingExploreService>();
    Date now{1741080600}; // 2025-03-04 09:30 UTC
};

TEST_F(ExploreViewTest, KeyJoinsTheRevisionsTheEntryCountAndTheStartOfTodayAndTurnsAtMidnight) {
    ExploreView view(*store, [this] { return theme; });
    // 2025-03-04 00:00 UTC is 762,739,200 seconds after 2001-01-01.
    const std::string today = fmt::format("{}:{}:2:762739200.0", store->archiveRevision(), store->momentsRevision());
    EXPECT_EQ(view.loadKey(), today);

    now = Date{1741132799}; // 23:59:59 the same day
    EXPECT_EQ(view.loadKey(), today);
    now = Date{1741132800}; // midnight
    EXPECT_EQ(view.loadKey(),
              fmt::format("{}:{}:2:762825600.0", store->archiveRevision(), store->momentsRevision()));

    store->momentsDidChange();
    EXPECT_EQ(view.loadKey(),
              fmt::format("{}:{}:2:762825600.0", store->archiveRevision(), store->momentsRevision()));
    EXPECT_NE(view.loadKey(), today);
}

TEST_F(ExploreViewTest, ShowsTheLoadingViewUntilTheFirstSnapshotThenThePageWithItsCounts) {
    ExploreView view(*store, [this] { return theme; });
    view.resize(900, 600);
    EXPECT_EQ(service->builds(), 0u) << "nothing loads before the screen is shown";
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(service->builds(), 1u);

    EXPECT_EQ(view.pageArea()->currentWidget(), view.loadingView());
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
    QWidget* page = view.page();

    store->momentsDidChange();
    ASSERT_TRUE(serveUntil([&] { return service->builds() == 2; }));
    EXPECT_EQ(view.page(), page);
    EXPECT_EQ(view.pageArea()->currentWidget(), page);
    EXPECT_TRUE(view.countsSpinner()->isVisible());
    EXPECT_FALSE(view.banner()->isVisible());

    fail(1, "disk gone");
    EXPECT_EQ(view.pageArea()->currentWidget(), page);
    EXPECT_TRUE(view.banner()->isVisible());
    EXPECT_FALSE(view.countsSpinner()->isVisible());
    EXPECT_EQ(view.countsLabel()->text(), "3 of 5 meetings transcribed");
}

TEST_F(ExploreViewTest, AReloadKeepsTheGlossaryPageWithItsSearch) {
    auto withTerms = [] {
        auto snapshot = std::make_shared<ExploreSnapshot>(*snapshotOfFive());
        ExploreGlossaryTerm term;
        term.key = "kpi";
        term.term = "KPI";
        term.kind = ExploreEntityKind::acronym;
        snapshot->glossary = {term};
        return std::shared_ptr<const ExploreSnapshot>(snapshot);
    };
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
    const auto next = withTerms();
    finish(1, next);
    EXPECT_EQ(view.page(), page);
    EXPECT_EQ(page->search(), "kp");
    EXPECT_EQ(page->term("kpi"), &next->glossary.front());
}

TEST_F(ExploreViewTest, AHiddenScreenLoadsAChangedLibraryWhenItIsNextShown) {
    ExploreView view(*store, [this] { return theme; });
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    finish(0, snapshotOfFive());
    view.hide();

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
    EXPECT_EQ(service->builds(), 1u);
    EXPECT_FALSE(store->explore().isLoading());
    EXPECT_EQ(player().playingID(), std::nullopt);
    EXPECT_EQ(view.titleLabel()->text(), "Glossary");
    EXPECT_EQ(view.pageArea()->currentWidget(), view.page());

    // Hiding the screen stops a clip too.
    play(momentOf(weeklyID, "Weekly sync", 30));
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
    EXPECT_EQ(ExploreView::loadingText(1), "Reading 1 meetings…");
    EXPECT_EQ(ExploreView::loadingText(2000), "Reading 2,000 meetings…");
    EXPECT_EQ(ExploreView::transcribedText(0, 0), "0 of 0 meetings transcribed");
    EXPECT_EQ(ExploreView::transcribedText(1200, 1500), "1,200 of 1,500 meetings transcribed");
}

// Each tile's heading and the weekdays under the day chart of `page`, read
// from `view` as it is drawn now.
struct Reading {
    std::string what;
    AreaContrast seen;
};

std::vector<Reading> rhythmReadings(ExploreView& view, ExploreRhythmView& page) {
    std::vector<Reading> readings;
    ExploreRhythmDayChart* chart = page.dayChart();
    if (!chart || !chart->isVisible()) {
        return readings;
    }
    const QImage shot = view.grab().toImage();
    const auto inView = [&view](const QWidget* widget, const QRect& area) {
        return QRect(widget->mapTo(&view, area.topLeft()), area.size());
    };
    for (ExploreStatTile* tile : page.tiles()) {
        const QLabel* title = tile->titleLabel();
        readings.push_back({title->text().toStdString(), areaContrast(shot, inView(title, title->contentsRect()))});
    }
    // Between the plot and the chart's foot.
    const QRect plot = chart->mapFromScene(chart->chart()->plotArea()).boundingRect();
    const QRect labels(plot.left(), plot.bottom() + 3, plot.width(), chart->height() - plot.bottom() - 3);
    readings.push_back({"weekdays under the chart", areaContrast(shot, inView(chart, labels))});
    return readings;
}

double weakest(const std::vector<Reading>& readings) {
    double least = readings.empty() ? 1 : readings.front().seen.ratio;
    for (const Reading& reading : readings) {
        least = std::min(least, reading.seen.ratio);
    }
    return least;
}

// The desktop turning dark or light with the Rhythm page on screen: the
// application installs the scheme's palette, as it does on the settings
// portal's change, and the page draws its tile headings (each in its tint)
// and the weekdays under its chart in the new scheme's colours, reading
// at 4.5 : 1 or more as drawn.
TEST_F(ExploreViewTest, TheRhythmPageFollowsASwitchOfTheDesktopsScheme) {
    // Columns: name, the scheme the page is drawn in, the scheme switched to.
    struct Case {
        const char* name;
        Theme::Scheme from;
        Theme::Scheme to;
    };
    const Case cases[] = {
        {"light to dark", Theme::Scheme::light, Theme::Scheme::dark},
        {"dark to light", Theme::Scheme::dark, Theme::Scheme::light},
    };
    auto palette = [this](Theme::Scheme scheme) {
        Theme shown = theme;
        shown.scheme = scheme;
        return shown.windowPalette();
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QApplication::setPalette(palette(row.from));
        store->setArchiveSection(ArchiveSection::explore(ExploreFeature::rhythm));
        QApplication::processEvents();
        // The window's theme: the scheme its palette shows.
        ExploreView view(*store, [this] {
            Theme shown = theme;
            shown.scheme = paletteScheme(QApplication::palette());
            return shown;
        });
        view.resize(1000, 1400);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QApplication::processEvents();
        // The second screen finds the first one's snapshot loaded.
        if (store->explore().isLoading()) {
            finish(service->builds() - 1, snapshotOfFive());
        }
        ExploreRhythmView* page = nullptr;
        ASSERT_TRUE(serveUntil([&] {
            page = qobject_cast<ExploreRhythmView*>(view.page());
            return page && page->rhythm() && !page->tiles().empty() && !rhythmReadings(view, *page).empty();
        }));
        EXPECT_GE(weakest(rhythmReadings(view, *page)), 4.5) << "drawn in the scheme it opened in";

        QApplication::setPalette(palette(row.to));
        std::vector<Reading> readings;
        serveUntil([&] {
            readings = rhythmReadings(view, *page);
            return !readings.empty() && weakest(readings) >= 4.5;
        });
        ASSERT_FALSE(readings.empty()) << "the page stays on screen";
        for (const Reading& reading : readings) {
            EXPECT_GE(reading.seen.ratio, 4.5) << reading.what << ": " << reading.seen.ink.name().toStdString()
                                               << " on " << reading.seen.background.name().toStdString();
        }
        savePicture(view, std::string("ExploreView-rhythm-switched-") +
                              (row.to == Theme::Scheme::dark ? "dark" : "light") + ".png");
    }
    QApplication::setPalette(theme.windowPalette());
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
        ASSERT_TRUE(serveUntil([&] { return view.feature() == feature; }));
        EXPECT_EQ(view.titleLabel()->text().toStdString(), exploreFeatureTitle(feature));
        EXPECT_EQ(view.subtitleLabel()->text().toStdString(), exploreFeatureSubtitle(feature));
        savePicture(*view.header(), "ExploreHeader-" + std::string(toString(feature)) + ".png");
    }
    EXPECT_EQ(service->builds(), 1u);
}

} // namespace
} // namespace mirvak::test
