// The weekly digest page over a real recorder and library: its states and
// arrangements, the toolbar's enabling, opening rows, and pictures of each
// state for a person to look at.
#include "Mirvak/insights/DigestRowButton.h"
#include "Mirvak/insights/DigestSkeleton.h"
#include "Mirvak/insights/DigestTile.h"
#include "Mirvak/insights/DigestWeekdayChart.h"
#include "Mirvak/insights/WeeklyDigestView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/analytics/MeetingDigestLoader.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/insights/DigestLibrary.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ManualNoticeTimers.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QPushButton>
#include <QBarSet>
#include <QChartView>
#include <QClipboard>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

bool serveUntil(const std::function<bool()>& done) { return processEventsUntil(done, std::chrono::seconds(20)); }

ZonedCalendar utc() { return ZonedCalendar::make("UTC", "en_US"); }

class WeeklyDigestViewTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library.root());
        // This week (from Sunday 5 January 2025): six meetings; the week
        // before: three.
        library.meeting("Planning", day(6, 9), 1'800, MeetingProvider::zoom,
                        {{"k1", 65, "Decision: ship Friday", "Release after the review"}});
        library.meeting("Design review", day(6, 10), 3'600, MeetingProvider::meet);
        library.meeting("Customer call", day(7, 14), 2'700, MeetingProvider::teams,
                        {{"k2", 3'725, "Pricing question", ""}});
        library.meeting("Standup", day(8, 9), 900, MeetingProvider::meet);
        library.meeting("Notes to self", day(8, 11), 1'200, std::nullopt, {}, false);
        library.meeting("Retro", day(9, 16), 2'400, MeetingProvider::zoom);
        for (int offset : {0, 1, 2}) {
            library.meeting("Earlier " + std::to_string(offset), Date{day(1 + offset, 10).secondsSince1970}, 1'800);
        }
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        environment.applicationSupportRoot = folder.path() / "support";
        environment.captureAccessCheck = [] { return false; };
        environment.microphoneAuthorized = [] { return false; };
        store = std::make_unique<RecorderStore>(Archive(library.root()), environment);
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 9; }));
    }
    void TearDown() override { store.reset(); }

    Date day(int dayOfMonth, int hour) { return utc().date(2025, 1, dayOfMonth, hour).value(); }

    WeeklyDigestModel::Options options() {
        WeeklyDigestModel::Options made;
        made.calendar = utc();
        made.locale = icu::Locale("en_US");
        made.now = [this] { return now; };
        made.timers = &timers;
        return made;
    }
    static WeeklyDigestView::ThemeSource themeOf(Theme theme) {
        return [theme] { return theme; };
    }
    std::unique_ptr<WeeklyDigestView> page(int width, WeeklyDigestModel::Options made, Theme theme = {}) {
        auto view = std::make_unique<WeeklyDigestView>(*store, themeOf(theme), std::move(made));
        view->resize(width, 900);
        view->show();
        return view;
    }
    static void save(QWidget& view, const std::string& name) {
        QApplication::processEvents();
        ASSERT_TRUE(view.grab().save(QString::fromStdString(testArtifact(name).string()), "PNG"));
    }
    static bool shown(QWidget* widget) { return widget && widget->isVisible(); }

    TemporaryFolder folder;
    DigestLibrary library{folder.path() / "Library"};
    // Saturday 11 January 2025, noon.
    Date now = utc().date(2025, 1, 11, 12).value();
    ManualNoticeTimers timers;
    std::unique_ptr<RecorderStore> store;
};

TEST_F(WeeklyDigestViewTest, AFullWeekWideAndNarrow) {
    for (const auto& [width, wide, picture] :
         {std::tuple{1100, true, "weekly-digest-full-wide.png"}, std::tuple{819, false, "weekly-digest-full-narrow.png"},
          std::tuple{820, true, "weekly-digest-full-820.png"}}) {
        SCOPED_TRACE(width);
        auto view = page(width, options());
        ASSERT_TRUE(serveUntil([&] { return view->model().digest() && !view->model().isLoading(); }));
        QApplication::processEvents();
        EXPECT_EQ(view->isWide(), wide);
        EXPECT_EQ(view->model().digest()->current.count, 6);
        ASSERT_EQ(view->tiles().size(), 4u);
        // Side by side, the two cards share a row; stacked, the provider
        // card is below the chart.
        ASSERT_TRUE(view->weekdayChart() && view->providerCard());
        const QRect chart = view->weekdayChart()->geometry();
        const QRect apps = view->providerCard()->geometry();
        if (wide) {
            EXPECT_EQ(chart.top(), apps.top());
            EXPECT_EQ(chart.height(), apps.height()) << "as tall as the taller";
            EXPECT_EQ(view->tiles()[0]->y(), view->tiles()[3]->y()) << "four tile columns";
        } else {
            EXPECT_GT(apps.top(), chart.bottom());
            EXPECT_GT(view->tiles()[2]->y(), view->tiles()[0]->y()) << "two tile columns";
        }
        for (QWidget* tile : view->tiles()) {
            EXPECT_GE(tile->height(), 112);
        }
        EXPECT_FALSE(view->thisWeekButton()->isEnabled());
        EXPECT_FALSE(view->nextWeekButton()->isEnabled());
        EXPECT_TRUE(view->previousWeekButton()->isEnabled());
        EXPECT_TRUE(view->copyButton()->isEnabled());
        EXPECT_TRUE(view->exportButton()->isEnabled());
        save(*view, picture);
        if (wide) {
            // The page, scrolled to its end.
            view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
            save(*view, std::string("scrolled-") + picture);
        }
    }
}

TEST_F(WeeklyDigestViewTest, AResizeAcrossTheWidthClassRearrangesWithoutRebuilding) {
    auto view = page(1000, options());
    ASSERT_TRUE(serveUntil([&] { return view->model().digest() && !view->model().isLoading(); }));
    const int builds = view->builds();
    QWidget* chart = view->weekdayChart();
    view->resize(700, 900);
    QApplication::processEvents();
    EXPECT_FALSE(view->isWide());
    EXPECT_EQ(view->builds(), builds);
    EXPECT_EQ(view->weekdayChart(), chart);
    // Too narrow for the title and the toolbar on one row.
    view->resize(560, 900);
    QApplication::processEvents();
    EXPECT_FALSE(view->headerInOneRow());
    save(*view, "weekly-digest-header-stacked.png");
    view->resize(1000, 900);
    QApplication::processEvents();
    EXPECT_TRUE(view->headerInOneRow());
}

// Going back to the week shown before shows its sections again, arranged
// for the width the page has now, and their rows still open their meetings.
TEST_F(WeeklyDigestViewTest, TheWeekShownBeforeComesBackWithoutBeingBuiltAgain) {
    auto view = page(1000, options());
    ASSERT_TRUE(serveUntil([&] { return view->model().digest() && !view->model().isLoading(); }));
    QWidget* thisWeek = view->digestContent();
    const int builds = view->builds();
    view->previousWeekButton()->click();
    ASSERT_TRUE(serveUntil([&] { return view->model().digest() && !view->model().isLoading(); }));
    QWidget* weekBefore = view->digestContent();
    ASSERT_NE(weekBefore, thisWeek);
    EXPECT_EQ(view->builds(), builds + 1);
    EXPECT_FALSE(thisWeek->isVisible());

    view->thisWeekButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(view->model().isLoading()) << "a cached week";
    EXPECT_EQ(view->digestContent(), thisWeek);
    EXPECT_TRUE(thisWeek->isVisible());
    EXPECT_FALSE(weekBefore->isVisible());
    EXPECT_EQ(view->builds(), builds + 1);

    // Narrowed meanwhile: the week before comes back in the narrow
    // arrangement.
    view->resize(700, 900);
    QApplication::processEvents();
    view->previousWeekButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(view->digestContent(), weekBefore);
    EXPECT_EQ(view->builds(), builds + 1);
    EXPECT_FALSE(view->isWide());
    ASSERT_NE(view->weekdayChart(), nullptr);
    EXPECT_EQ(view->weekdayChart()->parentWidget()->objectName(), "digestChartsStack");
    EXPECT_EQ(view->tiles().size(), 4u);
    save(*view, "weekly-digest-week-before-narrow.png");

    DigestRowButton* earlier = nullptr;
    for (auto* row : weekBefore->findChildren<DigestRowButton*>()) {
        if (row->toolTip().contains("Earlier 1")) {
            earlier = row;
        }
    }
    ASSERT_NE(earlier, nullptr);
    earlier->click();
    const auto& entries = store->entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [](const ArchiveEntry& entry) { return entry.meeting.title() == "Earlier 1"; });
    ASSERT_NE(found, entries.end());
    ASSERT_TRUE(store->selection());
    EXPECT_EQ(*store->selection(), found->id());
}

TEST_F(WeeklyDigestViewTest, TheSkeletonWhileTheFirstDigestIsComputed) {
    for (const auto& [width, wide, picture] : {std::tuple{1000, true, "weekly-digest-skeleton-wide.png"},
                                               std::tuple{600, false, "weekly-digest-skeleton-narrow.png"}}) {
        SCOPED_TRACE(width);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto made = options();
        made.loader = [released](const std::vector<MeetingDigestLoader::Session>& sessions,
                                 const MeetingDigestPeriod& period, const ZonedCalendar& calendar,
                                 std::stop_token stop) {
            released.wait();
            return MeetingDigestLoader::records(sessions, period, calendar, stop);
        };
        auto view = page(width, std::move(made));
        QApplication::processEvents();
        ASSERT_TRUE(view->model().isLoading());
        ASSERT_TRUE(shown(view->skeleton()));
        EXPECT_EQ(view->skeleton()->isWide(), wide);
        EXPECT_FALSE(view->refreshIndicator()->isVisible()) << "no digest yet: the skeleton stands for it";
        EXPECT_FALSE(view->copyButton()->isEnabled());
        EXPECT_FALSE(view->exportButton()->isEnabled());
        const auto& tiles = view->skeleton()->tiles();
        if (wide) {
            EXPECT_EQ(tiles[0]->y(), tiles[3]->y());
        } else {
            EXPECT_GT(tiles[2]->y(), tiles[0]->y());
        }
        save(*view, picture);
        release.set_value();
        ASSERT_TRUE(serveUntil([&] { return view->model().digest().has_value(); }));
        QApplication::processEvents();
        EXPECT_FALSE(view->skeleton());
    }
}

TEST_F(WeeklyDigestViewTest, AnEmptyWeekAndAFailedRefreshAboveTheOldDigest) {
    auto failing = std::make_shared<std::atomic<bool>>(false);
    auto made = options();
    made.loader = [failing](const std::vector<MeetingDigestLoader::Session>& sessions,
                            const MeetingDigestPeriod& period, const ZonedCalendar& calendar, std::stop_token stop) {
        if (*failing) {
            throw Error("The library folder is not readable.");
        }
        return MeetingDigestLoader::records(sessions, period, calendar, stop);
    };
    auto view = page(1000, std::move(made));
    ASSERT_TRUE(serveUntil([&] { return view->model().digest() && !view->model().isLoading(); }));
    // Two weeks back: nothing recorded.
    view->previousWeekButton()->click();
    view->previousWeekButton()->click();
    ASSERT_TRUE(serveUntil([&] { return view->model().digest() && !view->model().isLoading(); }));
    QApplication::processEvents();
    EXPECT_EQ(view->model().digest()->current.count, 0);
    EXPECT_EQ(view->tiles().size(), 4u);
    EXPECT_FALSE(view->weekdayChart()) << "no charts for an empty week";
    auto* empty = view->findChild<QWidget*>("digestEmptyWeek");
    ASSERT_TRUE(shown(empty));
    EXPECT_TRUE(view->thisWeekButton()->isEnabled());
    EXPECT_TRUE(view->nextWeekButton()->isEnabled());
    save(*view, "weekly-digest-empty.png");

    view->thisWeekButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(view->model().digest()) << "from the cache";
    // The library changes and its reading fails: the problem shows above
    // the digest still shown.
    *failing = true;
    store->reloadArchive(false);
    ASSERT_TRUE(serveUntil([&] { return view->model().problem().has_value(); }));
    QApplication::processEvents();
    EXPECT_EQ(view->problemBanner()->text().toStdString(),
              "The digest could not be prepared: The library folder is not readable.");
    EXPECT_TRUE(view->problemBanner()->isVisible());
    ASSERT_TRUE(view->model().digest());
    EXPECT_EQ(view->model().digest()->current.count, 6);
    save(*view, "weekly-digest-failed-refresh.png");
}

TEST_F(WeeklyDigestViewTest, CopyShowsTheNoticeAndRowsOpenTheirMeetings) {
    auto view = page(1000, options(), Theme{Theme::Selection::ocean, Theme::Scheme::dark, false});
    ASSERT_TRUE(serveUntil([&] { return view->model().digest() && !view->model().isLoading(); }));
    view->copyButton()->click();
    EXPECT_TRUE(view->noticePresent());
    EXPECT_TRUE(view->noticeLabel()->isVisible());
    EXPECT_LT(view->noticeOpacity(), 1.0) << "it fades in";
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("# Weekly digest \u00B7 "));
    ASSERT_TRUE(serveUntil([&] { return view->noticeOpacity() >= 1.0; }));
    save(*view, "weekly-digest-dark-copied.png");
    timers.advance(std::chrono::seconds(3));
    EXPECT_FALSE(view->noticePresent());
    EXPECT_TRUE(view->noticeLabel()->isVisible()) << "it fades out";
    ASSERT_TRUE(serveUntil([&] { return !view->noticeLabel()->isVisible(); }));
    EXPECT_LE(view->noticeOpacity(), 0.0);

    // The chart recolours with the theme: dark ocean's accent.
    auto* chart = static_cast<DigestWeekdayChart*>(view->weekdayChart());
    EXPECT_EQ(chart->barColor().rgb(), QColor(0x79C8FF).rgb());
    // Its bars have rounded corners: a corner of a bar shows less of the
    // accent than the bar's middle. Friday (index 5) had no meetings.
    const QImage drawn = chart->chartView()->grab().toImage();
    const QRectF monday = chart->barRect(1);
    ASSERT_FALSE(monday.isEmpty());
    ASSERT_GT(monday.height(), 12);
    EXPECT_TRUE(chart->barRect(5).isEmpty());
    const double ratio = drawn.devicePixelRatio();
    const auto at = [&](QPointF point) {
        return drawn.pixelColor(static_cast<int>(std::floor(point.x() * ratio)),
                                static_cast<int>(std::floor(point.y() * ratio)));
    };
    const QColor middle = at(monday.center());
    // The bar's very first pixel, which a square corner would fill.
    const QColor barCorner = at(monday.topLeft() + QPointF(0.25, 0.25));
    EXPECT_LT(std::abs(middle.red() - 0x79) + std::abs(middle.green() - 0xC8) + std::abs(middle.blue() - 0xFF), 12);
    // Drawn over the card's transparent ground: coverage shows as opacity.
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_LT(barCorner.alpha(), 160) << "the corner is cut away";

    // A highlight row: the meeting opens at its moment, with playback.
    std::vector<DigestRowButton*> highlights;
    for (auto* row : view->findChildren<DigestRowButton*>()) {
        if (row->symbol() == "bookmark.fill") {
            highlights.push_back(row);
        }
    }
    ASSERT_EQ(highlights.size(), 2u);
    EXPECT_EQ(highlights[0]->toolTip().toStdString(), "Open \u201CPlanning\u201D at 1:05");
    // A click at the row's far end (beside the chevron) counts too.
    const QPointF corner(highlights[0]->width() - 3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, corner, highlights[0]->mapToGlobal(corner), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, corner, highlights[0]->mapToGlobal(corner), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(highlights[0], &press);
    QApplication::sendEvent(highlights[0], &release);
    ASSERT_TRUE(store->selection());
    const auto& planning = store->entries();
    const auto found = std::find_if(planning.begin(), planning.end(),
                                    [](const ArchiveEntry& entry) { return entry.meeting.title() == "Planning"; });
    ASSERT_NE(found, planning.end());
    EXPECT_EQ(*store->selection(), found->id());
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_EQ(store->playbackRequest()->meetingID, found->id());
}

} // namespace
} // namespace mirvak::test
