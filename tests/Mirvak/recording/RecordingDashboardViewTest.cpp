// The recording dashboard over a real library folder of finished meetings:
// its figures, its layout either side of 820 px, the recent list, the
// activity chart's selection, the storage card, the speaking-habits card
// across rebuilds, its actions, what redraws it, and pictures wide and
// stacked, light and dark, for a person to look at.
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/recording/dashboard/DashboardActivityCard.h"
#include "Mirvak/recording/dashboard/DashboardActivityChart.h"
#include "Mirvak/recording/dashboard/DashboardStorageCard.h"
#include "Mirvak/recording/dashboard/DashboardValue.h"
#include "Mirvak/recording/dashboard/RecordingDashboardView.h"
#include "Mirvak/insights/SpeakingHabitsContent.h"
#include "Mirvak/insights/SpeakingHabitsMetric.h"
#include "Mirvak/insights/SpeakingHabitsSummary.h"
#include "Mirvak/meeting/MeetingInsightsService.h"
#include "Mirvak/recording/dashboard/DashboardCard.h"

#include "MirvakCore/analytics/MeetingInsightsLoader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBarSet>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <unicode/locid.h>

#include <QTime>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using Metric = DashboardRules::Metric;

// Holds the insights service's folder reads while closed, so that a test
// decides when a load's result may land.
class Gate {
public:
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
};

std::shared_ptr<MeetingInsightsService> gatedService(const std::shared_ptr<Gate>& gate) {
    MeetingInsightsService::Reads reads = MeetingInsightsService::Reads::ofFolders();
    reads.insights = [gate](const fs::path& folder, const Meeting& meeting) {
        gate->pass();
        return MeetingInsightsLoader::insights(folder, meeting);
    };
    return std::make_shared<MeetingInsightsService>(reads);
}

class RecordingDashboard : public RecordingStoreFixture {
protected:
    RecordingDashboard() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    ~RecordingDashboard() override {
        // The service's thread may wait at the gate; it ends with the service.
        gate->open();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previousLocale, status);
    }

    // A finished meeting that started `daysAgo` days back (an hour before
    // this time of day, or half of today's time so far in the day's first
    // two hours, so that a meeting of today never falls on yesterday) with
    // one segment per source: the microphone and,
    // with video, the window's picture and the application's audio; with
    // `extra`, a segment of a source the meeting does not list; `transcribed`,
    // 12 s of the user on the microphone and, with video, 12 s of others on
    // the application's audio.
    fs::path addMeeting(const std::string& title, double daysAgo, double seconds, bool video, bool extra = false,
                        bool transcribed = false) {
        std::vector<Source> sources = {{"microphone", "Microphone", "microphone"}};
        if (video) {
            sources.push_back({"video", "Window", "video"});
            sources.push_back({"audio", "Application audio", "audio"});
        }
        Meeting meeting(title, 10, sources, "microphone");
        const double sinceMidnight = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        meeting.startedAt = Date{Date::now().secondsSince1970 - daysAgo * 86400 - std::min(3600.0, sinceMidnight / 2)};
        meeting.state = SessionState::finalized;
        std::int64_t bytes = 4'000'000;
        for (const Source& source : sources) {
            meeting.segments.push_back(segment(source.id, seconds, bytes));
            bytes *= 3;
        }
        if (extra) {
            meeting.segments.push_back(segment("screen-notes", seconds, 2'000'000));
        }
        const fs::path folder = Archive(library()).create(meeting);
        if (transcribed) {
            TranscriptArtifacts::save(
                TranscriptDocument(title + "-mic", meeting.id(), "microphone", "model", "en",
                                   {{"m1", 0, 12, "Um, so, I think we ship it on Monday, um, okay.", std::nullopt,
                                     std::nullopt}}),
                folder);
            if (video) {
                TranscriptArtifacts::save(TranscriptDocument(title + "-audio", meeting.id(), "audio", "model", "en",
                                                             {{"a1", 12, 24, "Good, then Monday it is for everyone.",
                                                               std::string("Ana"), std::nullopt}}),
                                          folder);
            }
        }
        return folder;
    }
    static Segment segment(const std::string& source, double seconds, std::int64_t bytes) {
        Segment made;
        made.id = source + "-1";
        made.sourceID = source;
        made.file = source + ".mov";
        made.duration = seconds;
        made.bytes = bytes;
        return made;
    }
    // Lists the library, with the Trash read to its end. The store's own
    // first listing may still be on its way (and read the meetings added
    // since): the wait is for the listing asked now, which lands after it,
    // so that no listing of the store's builds the page while a test
    // counts builds.
    void listLibrary(std::size_t count) {
        bool listed = false;
        store().reloadArchive(false, [&] { listed = true; });
        ASSERT_TRUE(serveUntil([&] { return listed && !store().organizationLoading(); }));
        ASSERT_EQ(store().entries().size(), count);
    }
    RecordingDashboardView::ThemeSource themeSource() {
        return [this] { return theme; };
    }
    template <class Widget = QWidget>
    static Widget* child(QWidget& view, const char* name) {
        return view.findChild<Widget*>(name);
    }
    static void save(QWidget& view, const std::string& name) {
        QApplication::processEvents();
        ASSERT_TRUE(view.grab().save(QString::fromStdString(testArtifact(name).string()), "PNG"));
    }
    static std::string titleOf(RecorderStore& store, const std::string& id) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.id() == id) {
                return entry.meeting.title();
            }
        }
        return {};
    }

    Theme theme;
    icu::Locale previousLocale = icu::Locale::getDefault();
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // The application's one service, as the window hands it in.
    std::shared_ptr<MeetingInsightsService> insights = gatedService(gate);
};

TEST_F(RecordingDashboard, AnEmptyLibraryShowsTheEmptyStateWhateverTheTrashHolds) {
    const fs::path folder = addMeeting("Thrown away", 1, 600, true);
    listLibrary(1);
    Archive(library()).moveToTrash(folder, store().entries().front().id());
    listLibrary(0);
    store().loadOrganization();
    ASSERT_TRUE(serveUntil([&] { return !store().organizationLoading() && store().organization().trash.size() == 1; }));

    store().setArchivePresented(true);
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(1000, 700);
    ASSERT_TRUE(view.showsEmptyState());
    EXPECT_EQ(view.emptyState()->title()->text().toStdString(), "No Recordings Yet");
    EXPECT_EQ(view.emptyState()->description()->text().toStdString(),
              "Your recording activity and storage appear here after your first meeting.");
    EXPECT_FALSE(child(view, "dashboardActivity"));
    EXPECT_FALSE(view.speakingHabitsCard());
    EXPECT_FALSE(view.speakingHabits());
    EXPECT_FALSE(child(view, "speakingHabitsSummary"));
    // A waveform, not the icon theme's music note: five upright bars
    // across the symbol's middle row.
    const QImage symbol = view.emptyState()->symbol()->pixmap().toImage();
    ASSERT_FALSE(symbol.isNull());
    int bars = 0;
    bool inBar = false;
    for (int x = 0; x < symbol.width(); ++x) {
        const bool inked = symbol.pixelColor(x, symbol.height() / 2).alpha() > 128;
        bars += inked && !inBar ? 1 : 0;
        inBar = inked;
    }
    EXPECT_EQ(bars, 5);
    save(view, "dashboard-empty-light.png");
    theme.scheme = Theme::Scheme::dark;
    view.refresh();
    save(view, "dashboard-empty-dark.png");

    QAbstractButton* start = view.emptyState()->action();
    EXPECT_EQ(start->text().toStdString(), "New Recording");
    store().setSelection(std::string("somewhere"));
    start->click();
    EXPECT_FALSE(store().archivePresented()) << "the window leaves the archive for the setup page";
    EXPECT_FALSE(store().selection());
}

TEST_F(RecordingDashboard, NineMeetingsOverFourWeeks) {
    const char* titles[] = {"Standup", "Planning", "   ", "Design review", "1:1", "Retro", "Launch", "Sync", "Demo"};
    for (int index = 0; index < 9; ++index) {
        addMeeting(titles[index], index * 3, 600 + 300 * index, index % 2 == 0);
    }
    listLibrary(9);
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(1200, 1000);
    QApplication::processEvents();
    ASSERT_FALSE(view.showsEmptyState());

    auto metric = [&](const char* title) {
        QWidget* card = view.findChild<QWidget*>(QString("dashboardMetric.") + title);
        return card ? card->accessibleName().toStdString() : std::string();
    };
    EXPECT_EQ(metric("Recordings"), "Recordings, 9, 9 in the last 28 days");
    // 600 + 900 + … + 3000 s = 16,200 s, 1,800 s on average, 3,000 s the longest.
    EXPECT_EQ(metric("Total Time"), "Total Time, 4 hr 30 min, Including pauses and gaps");
    EXPECT_EQ(metric("Average Length"), "Average Length, 30 min, Per recording");
    EXPECT_EQ(metric("Longest"), "Longest, 50 min");
    auto* longest = child<QAbstractButton>(view, "dashboardLongestLink");
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->text().toStdString(), "Demo");
    EXPECT_EQ(longest->toolTip().toStdString(), "Open \u201C"
                                                "Demo\u201D");

    // Five recent rows, newest first, four dividers; the blank title.
    const auto rows = view.findChildren<QAbstractButton*>("dashboardRecentRow");
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0]->text().toStdString(), "Standup");
    EXPECT_TRUE(rows[2]->accessibleName().startsWith("Untitled meeting, ")) << rows[2]->accessibleName().toStdString();
    EXPECT_EQ(rows[2]->toolTip().toStdString(), "Open \u201CUntitled meeting\u201D");
    EXPECT_EQ(view.findChildren<QWidget*>("dashboardRecentDivider").size(), 4);

    // The activity: nine recordings on nine days, 9 / 28 a day.
    DashboardActivityCard* activity = view.activityCard();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->subtitleLabel()->text().toStdString(), "9 recordings on 9 days \u00B7 Last 28 days");
    EXPECT_EQ(activity->headerLabel()->text().toStdString(), "Daily Average");
    EXPECT_EQ(activity->headerValue()->spokenText().toStdString(), "0.3 recordings");
    ASSERT_TRUE(activity->chart()->averageLine());

    // Video, App audio and Microphones; nothing else was recorded.
    EXPECT_EQ(view.findChildren<QWidget*>("dashboardStorageRow").size(), 3);
    save(view, "dashboard-wide-light.png");

    // A row opens that meeting's review.
    rows[1]->click();
    ASSERT_TRUE(store().selection());
    EXPECT_EQ(titleOf(store(), *store().selection()), "Planning");
    // So does the Longest link.
    longest->click();
    EXPECT_EQ(titleOf(store(), *store().selection()), "Demo");
}

TEST_F(RecordingDashboard, TheLongestLinkOfABlankTitle) {
    addMeeting("Short", 1, 60, false);
    addMeeting(" \n ", 2, 5400, false);
    listLibrary(2);
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(1000, 900);
    auto* longest = child<QAbstractButton>(view, "dashboardLongestLink");
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->text().toStdString(), "Untitled meeting");
    EXPECT_EQ(longest->toolTip().toStdString(), "Open \u201CUntitled meeting\u201D");
}

// Columns of the metric grid and the card pairs either side of 820 px.
TEST_F(RecordingDashboard, TheWidthClassAndWhatRedrawsThePage) {
    for (int index = 0; index < 3; ++index) {
        addMeeting("Meeting " + std::to_string(index), index, 900, true);
    }
    listLibrary(3);
    RecordingDashboardView view(store(), themeSource(), insights);
    const auto metricColumns = [&] {
        auto* grid = child(view, "dashboardMetrics");
        return grid ? static_cast<QGridLayout*>(grid->layout())->columnCount() : 0;
    };
    view.resize(819, 1400);
    view.show();
    QApplication::processEvents();
    EXPECT_FALSE(view.isWide());
    EXPECT_EQ(metricColumns(), 2);
    EXPECT_EQ(view.findChildren<QWidget*>("dashboardStack").size(), 2);
    EXPECT_NE(view.activityCard()->height(), child(view, "dashboardRecent")->height())
        << "stacked, each card keeps its own height";
    save(view, "dashboard-stacked-light.png");

    const int narrowBuilds = view.builds();
    const int narrowArrangements = view.arrangements();
    view.resize(820, 1000);
    QApplication::processEvents();
    EXPECT_TRUE(view.isWide());
    EXPECT_EQ(view.builds(), narrowBuilds) << "a new width class re-arranges the cards it has";
    EXPECT_EQ(view.arrangements(), narrowArrangements + 1);
    EXPECT_EQ(metricColumns(), 4);
    EXPECT_EQ(view.findChildren<QWidget*>("dashboardRow").size(), 2);
    EXPECT_EQ(view.activityCard()->height(), child(view, "dashboardRecent")->height())
        << "side by side, both as tall as the taller";
    EXPECT_EQ(view.storageCard()->height(), child(view, "dashboardDrive")->height());
    EXPECT_GT(view.activityCard()->width(), child(view, "dashboardRecent")->width());

    // A search keystroke changes the recorder but nothing the page shows;
    // a wider window of the same class neither.
    store().setSearch("stand");
    view.resize(900, 1000);
    QApplication::processEvents();
    EXPECT_EQ(view.builds(), narrowBuilds);
    EXPECT_EQ(view.arrangements(), narrowArrangements + 1);
    // A new theme does.
    theme.scheme = Theme::Scheme::dark;
    EXPECT_TRUE(view.refresh());
    EXPECT_EQ(view.builds(), narrowBuilds + 1);
    save(view, "dashboard-wide-dark.png");
    view.resize(700, 1400);
    QApplication::processEvents();
    save(view, "dashboard-stacked-dark.png");

    // Show All: the Meetings list, presented.
    store().setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::dashboard));
    store().setArchivePresented(false);
    view.showAll();
    EXPECT_EQ(store().archiveSection().kind, ArchiveSection::Kind::meetings);
    EXPECT_TRUE(store().archivePresented());
}

// Crossing 820 px moves the cards the page has: each lands where a page
// built at the new width puts it, in the same order, and keeps what the
// user chose in it.
TEST_F(RecordingDashboard, ACrossingReArrangesTheCardsItHas) {
    for (int index = 0; index < 6; ++index) {
        addMeeting("Meeting " + std::to_string(index), index * 2, 900 + 120 * index, index % 2 == 0);
    }
    listLibrary(6);
    const char* cards[] = {"dashboardMetric.Recordings", "dashboardMetric.Total Time", "dashboardMetric.Average Length",
                           "dashboardMetric.Longest", "dashboardActivity", "dashboardRecent", "dashboardStorage",
                           "dashboardDrive", "dashboardActivityChart", "dashboardStorageBar"};
    const auto places = [&](QWidget& view) {
        std::vector<QRect> result;
        for (const char* name : cards) {
            QWidget* card = child(view, name);
            result.push_back(card ? QRect(card->mapTo(&view, QPoint()), card->size()) : QRect());
        }
        return result;
    };
    struct Case {
        const char* name;
        std::vector<int> widths; // the first builds the page, each next one resizes it
    };
    const Case cases[] = {
        {"wide to narrow", {1200, 819}},
        {"narrow to wide", {700, 820}},
        {"narrow, wide, narrow", {819, 1100, 760}},
        {"wide, narrow, wide", {1000, 800, 820}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        RecordingDashboardView view(store(), themeSource(), insights);
        // Tall enough for the wide page, not for the stacked one.
        view.resize(each.widths.front(), 1000);
        view.show();
        QApplication::processEvents();
        std::vector<QWidget*> before;
        for (const char* name : cards) {
            before.push_back(child(view, name));
        }
        view.activityCard()->metricButton(Metric::time)->click();
        const int builds = view.builds();
        for (std::size_t step = 1; step < each.widths.size(); ++step) {
            view.resize(each.widths[step], 1000);
            QApplication::processEvents();
        }
        EXPECT_EQ(view.builds(), builds);
        for (std::size_t index = 0; index < std::size(cards); ++index) {
            EXPECT_EQ(child(view, cards[index]), before[index]) << cards[index] << " is the same card";
        }
        EXPECT_EQ(view.activityCard()->metric(), Metric::time) << "the chosen metric stays";
        EXPECT_TRUE(view.activityCard()->metricButton(Metric::time)->isChecked());
        const bool wide = DashboardRules::isWide(each.widths.back());
        EXPECT_EQ(view.isWide(), wide);
        EXPECT_EQ(view.findChildren<QWidget*>(wide ? "dashboardRow" : "dashboardStack").size(), 2);
        EXPECT_TRUE(view.findChildren<QWidget*>(wide ? "dashboardStack" : "dashboardRow").empty());
        auto* grid = static_cast<QGridLayout*>(child(view, "dashboardMetrics")->layout());
        EXPECT_EQ(grid->columnCount(), wide ? 4 : 2);

        // A page built at the last width from nothing, for comparison.
        RecordingDashboardView fresh(store(), themeSource(), insights);
        fresh.resize(each.widths.back(), 1000);
        fresh.show();
        QApplication::processEvents();
        const auto scrolls = [](RecordingDashboardView& page) {
            return page.scrollArea()->verticalScrollBar()->isVisibleTo(page.scrollArea());
        };
        EXPECT_EQ(scrolls(view), !wide) << "the scroll bar follows the page's new height";
        EXPECT_EQ(scrolls(fresh), !wide);
        const auto moved = places(view);
        const auto built = places(fresh);
        for (std::size_t index = 0; index < std::size(cards); ++index) {
            EXPECT_EQ(moved[index], built[index]) << cards[index];
        }
        // In reading order: the metrics along the rows, each pair's
        // weightier card first (leading, or above when stacked).
        const QRect& recordings = moved[0];
        const QRect& average = moved[2];
        if (wide) {
            EXPECT_EQ(average.top(), recordings.top());
            EXPECT_GT(average.left(), moved[1].left());
            EXPECT_LT(moved[4].left(), moved[5].left());
            EXPECT_EQ(moved[4].top(), moved[5].top());
        } else {
            EXPECT_EQ(average.left(), recordings.left());
            EXPECT_GT(average.top(), recordings.top());
            EXPECT_EQ(moved[4].left(), moved[5].left());
            EXPECT_LT(moved[4].bottom(), moved[5].top());
        }
    }
}

// While a recording runs, neither action moves the window.
TEST_F(RecordingDashboard, TheActionsWaitWhileRecording) {
    addMeeting("Earlier", 1, 600, false);
    listLibrary(1);
    store().setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::dashboard));
    store().setArchivePresented(true);
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(1000, 900);
    store().setWindowID(offeredWindows.front().id);
    store().startRecording();
    ASSERT_TRUE(serveUntil([&] { return store().isRecording(); }))
        << (store().problem() ? store().problem()->message : std::string());
    store().setArchivePresented(true);
    view.showAll();
    EXPECT_EQ(store().archiveSection().kind, ArchiveSection::Kind::dashboard);
    view.newRecording();
    EXPECT_TRUE(store().archivePresented());
    store().stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store().isRecording(); }));
}

// Pressing over a bar selects its day: the header names it and the other
// 27 bars fade; releasing restores both.
TEST_F(RecordingDashboard, PressingABarSelectsItsDay) {
    for (int index = 0; index < 28; ++index) {
        addMeeting("Day " + std::to_string(index), index, 600 + 60 * (index % 5), index % 3 == 0);
    }
    addMeeting("Second of today", 0, 3000, false);
    listLibrary(29);
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(1200, 1000);
    view.show();
    QApplication::processEvents();
    DashboardActivityCard* card = view.activityCard();
    ASSERT_TRUE(card);
    DashboardActivityChart* chart = card->chart();
    ASSERT_EQ(card->activity().size(), 28u);
    EXPECT_EQ(card->headerValue()->spokenText().toStdString(), "1 recording");
    // Each bar is an element of its own for a screen reader.
    const auto elements = chart->findChildren<QWidget*>("dashboardActivityBar");
    ASSERT_EQ(elements.size(), 28);
    EXPECT_EQ(elements.back()->accessibleName().toStdString(), DashboardRules::barLabel(card->activity().back().day));
    EXPECT_EQ(elements.back()->accessibleDescription().toStdString(), "2 recordings, 1 hr");

    const QColor accent = Theme::toQColor(theme.accent());
    const auto barColours = [&] {
        // The card's picture, whose surface lies under the chart's
        // translucent bars.
        const QImage picture = card->grab().toImage();
        std::vector<QColor> colours;
        for (std::size_t index = 0; index < 28; ++index) {
            const QPoint centre = chart->mapTo(card, chart->barCentre(index)) * picture.devicePixelRatio();
            colours.push_back(picture.pixelColor(centre));
        }
        return colours;
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
    };
    for (const QColor& colour : barColours()) {
        EXPECT_TRUE(near(colour, accent)) << colour.name().toStdString();
    }

    // Today's bar (two recordings) is the last.
    QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, chart->barCentre(27));
    EXPECT_EQ(card->selectedDay(), 27u);
    EXPECT_NE(card->headerLabel()->text().toStdString(), "Daily Average");
    EXPECT_EQ(card->headerValue()->spokenText().toStdString(), "2 recordings");
    save(*card, "dashboard-activity-selected.png");
    const auto dimmed = barColours();
    for (std::size_t index = 0; index < 28; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(near(dimmed[index], accent), index == 27) << dimmed[index].name().toStdString();
    }
    // Dragging moves the selection; a day with one recording reads singular.
    const QPointF over20(chart->barCentre(20));
    QMouseEvent drag(QEvent::MouseMove, over20, chart->viewport()->mapToGlobal(over20), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(chart->viewport(), &drag);
    EXPECT_EQ(card->selectedDay(), 20u);
    EXPECT_EQ(card->headerValue()->spokenText().toStdString(), "1 recording");
    // The time metric keeps the selection.
    card->metricButton(Metric::time)->click();
    EXPECT_EQ(card->metric(), Metric::time);
    EXPECT_EQ(card->selectedDay(), 20u);
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, chart->barCentre(20));
    EXPECT_FALSE(card->selectedDay());
    EXPECT_EQ(card->headerLabel()->text().toStdString(), "Daily Average");
    for (const QColor& colour : barColours()) {
        EXPECT_TRUE(near(colour, accent)) << colour.name().toStdString();
    }
    // The page keeps the chosen metric when it builds again.
    theme.scheme = Theme::Scheme::dark;
    view.refresh();
    EXPECT_EQ(view.activityCard()->metric(), Metric::time);
    save(*view.activityCard(), "dashboard-activity-time-dark.png");
}

TEST_F(RecordingDashboard, WithoutRecordingsInTheWindowTheChartIsEmpty) {
    addMeeting("Long ago", 40, 1200, false);
    listLibrary(1);
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(1000, 900);
    DashboardActivityCard* card = view.activityCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->subtitleLabel()->text().toStdString(), "0 recordings on 0 days \u00B7 Last 28 days");
    EXPECT_FALSE(card->chart()->averageLine());
    EXPECT_EQ(card->chart()->scaleTop(), 1);
    EXPECT_EQ(card->chart()->yLabels(), (std::vector<QString>{"0", "0.5", "1"}));
    EXPECT_EQ(card->headerValue()->spokenText().toStdString(), "0 recordings");
    card->setMetric(Metric::time);
    EXPECT_EQ(card->chart()->yLabels(), (std::vector<QString>{"0m", "0.5m", "1m"}));
    EXPECT_EQ(card->headerValue()->spokenText().toStdString(), "0 sec");
}

TEST_F(RecordingDashboard, TheStorageCard) {
    addMeeting("Audio only", 1, 600, false);
    listLibrary(1);
    {
        RecordingDashboardView view(store(), themeSource(), insights);
        view.resize(1000, 900);
        QApplication::processEvents();
        DashboardStorageCard* card = view.storageCard();
        ASSERT_TRUE(card);
        // Video and App audio keep their rows at zero, without rectangles.
        const auto rows = card->findChildren<QWidget*>("dashboardStorageRow");
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0]->accessibleName().toStdString(), "Video, Zero KB");
        EXPECT_EQ(rows[2]->accessibleName().toStdString(), "Microphones, 4 MB");
        const auto segments = card->barSegments();
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_DOUBLE_EQ(segments[0].second, card->proportionBar()->width() - 1);
        EXPECT_EQ(card->trashLine()->text().toStdString(),
                  "Zero KB more in Trash. Sizes exclude transcripts, notes, and caches.");
    }

    // A segment of a source the meeting does not list is another track.
    addMeeting("With notes", 2, 600, true, true);
    listLibrary(2);
    store().loadOrganization();
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(1000, 900);
    ASSERT_TRUE(store().organizationLoading());
    EXPECT_EQ(view.storageCard()->trashLine()->text().toStdString(), "Calculating media in Trash\u2026");
    const int builds = view.builds();
    ASSERT_TRUE(serveUntil([&] { return !store().organizationLoading(); }));
    EXPECT_GT(view.builds(), builds) << "the Trash's end of loading redraws the card";
    const auto rows = view.storageCard()->findChildren<QWidget*>("dashboardStorageRow");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3]->accessibleName().toStdString(), "Other tracks, 2 MB");
    EXPECT_EQ(view.storageCard()->barSegments().size(), 4u);
    save(view, "dashboard-storage-other-tracks.png");
}

// The last card spans the column in both width classes; a new revision
// builds the page again, and the card's one summary moves into the new
// page with its figures, which stay until the new result replaces them.
TEST_F(RecordingDashboard, TheSpeakingHabitsCardOutlivesARebuild) {
    addMeeting("Monday", 3, 900, true, false, true);
    addMeeting("Tuesday", 2, 900, true, false, true);
    addMeeting("Untranscribed", 1, 900, true);
    listLibrary(3);
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(1200, 1400);
    view.show();
    ASSERT_TRUE(serveUntil([&] { return view.speakingHabits() && view.speakingHabits()->content(); }));
    SpeakingHabitsSummary* summary = view.speakingHabits();
    DashboardCard* card = view.speakingHabitsCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->titleLabel()->text().toStdString(), "Speaking Habits");
    EXPECT_EQ(card->subtitleLabel()->text().toStdString(), "Last 30 days \u00B7 transcribed meetings");
    EXPECT_TRUE(card->isAncestorOf(summary));
    const auto placeOf = [&](QWidget* widget) { return QRect(widget->mapTo(&view, QPoint()), widget->size()); };
    for (int width : {1200, 700}) {
        SCOPED_TRACE(width);
        view.resize(width, 1400);
        QApplication::processEvents();
        const QRect metrics = placeOf(child(view, "dashboardMetrics"));
        const QRect habits = placeOf(view.speakingHabitsCard());
        EXPECT_EQ(habits.left(), metrics.left());
        EXPECT_EQ(habits.width(), metrics.width()) << "across the column";
        EXPECT_GT(habits.top(), placeOf(child(view, "dashboardDrive")).bottom()) << "the last section";
        EXPECT_GT(habits.top(), placeOf(view.storageCard()).bottom());
    }
    view.resize(1200, 1400);
    QApplication::processEvents();
    SpeakingHabitsContent* content = summary->content();
    EXPECT_EQ(summary->habits()->meetingCount, 2);
    EXPECT_EQ(content->metrics()[0]->accessibleName().toStdString(), "Your talk share 50%");
    EXPECT_EQ(content->footnote()->text().toStdString(), "From 2 transcribed meetings. Calculated on this computer.");
    EXPECT_EQ(insights->keys().get().size(), 2u) << "the card filled the shared cache";
    save(view, "dashboard-speaking-habits-wide-light.png");

    // A third transcribed meeting: a new revision, whose reading waits.
    gate->close();
    addMeeting("Wednesday", 1, 900, true, false, true);
    const int builds = view.builds();
    listLibrary(4);
    // The new rows with their revision, then the Trash's loading and its
    // end: each builds the page, and each hands the summary over.
    EXPECT_GT(view.builds(), builds);
    EXPECT_NE(view.speakingHabitsCard(), card) << "a new page, with a new card";
    EXPECT_EQ(view.speakingHabits(), summary) << "the same summary";
    EXPECT_TRUE(view.speakingHabitsCard()->isAncestorOf(summary));
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->content(), content) << "the same figures while the new revision loads";
    EXPECT_EQ(summary->habits()->meetingCount, 2);
    EXPECT_FALSE(summary->placeholder());

    gate->open();
    ASSERT_TRUE(serveUntil([&] { return summary->habits() && summary->habits()->meetingCount == 3; }));
    ASSERT_TRUE(summary->content());
    EXPECT_EQ(summary->content()->footnote()->text().toStdString(),
              "From 3 transcribed meetings. Calculated on this computer.");

    // A new theme builds again and hands the summary over too.
    theme.scheme = Theme::Scheme::dark;
    view.refresh();
    EXPECT_EQ(view.speakingHabits(), summary);
    save(view, "dashboard-speaking-habits-wide-dark.png");
    view.resize(700, 1500);
    QApplication::processEvents();
    save(view, "dashboard-speaking-habits-stacked-dark.png");
}

// Without a transcribed meeting the card invites the user to transcribe.
TEST_F(RecordingDashboard, TheSpeakingHabitsCardInvitesWithoutTranscripts) {
    addMeeting("Standup", 1, 600, true);
    listLibrary(1);
    RecordingDashboardView view(store(), themeSource(), insights);
    view.resize(700, 1400);
    view.show();
    ASSERT_TRUE(serveUntil([&] { return view.speakingHabits() && !view.speakingHabits()->loading(); }));
    ASSERT_TRUE(view.speakingHabits()->invitation());
    EXPECT_TRUE(view.speakingHabits()->invitation()->isVisible());
    save(view, "dashboard-speaking-habits-invitation-light.png");
}

// The metric tints of the six themes, light and dark, for a person to look
// at.
TEST_F(RecordingDashboard, TheSixThemesMetricTints) {
    addMeeting("Standup", 1, 1800, true);
    listLibrary(1);
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        for (Theme::Selection selection : Theme::selections) {
            theme.selection = selection;
            theme.scheme = scheme;
            RecordingDashboardView view(store(), themeSource(), insights);
            view.resize(1000, 560);
            ASSERT_EQ(view.activityCard()->chart()->bars()->color(), Theme::toQColor(theme.accent()));
            save(view, "dashboard-theme-" + std::string(Theme::rawValue(selection)) +
                           (scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png"));
        }
    }
}

} // namespace
} // namespace mirvak::test
