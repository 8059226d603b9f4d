// The Rhythm page in the real window while the desktop turns dark and then
// light again: a library of two transcribed meetings of the last hours, the
// desktop's appearance served by a settings portal on a private bus. The
// sidebar's Explore → Rhythm row is clicked; the portal announces another
// "color-scheme" with the page on screen, and the window, grabbed as drawn,
// shows every tile's heading and the weekdays under the day chart at 4.5 : 1
// or more against what lies behind them. A screenshot of each scheme is
// kept.
#include "Mirvak/explore-views/ExploreRhythmDayChart.h"
#include "Mirvak/explore-views/ExploreRhythmView.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/TextStyle.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/AppearancePortal.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/qt/Contrast.h"
#include "tests/support/qt/PrivateBus.h"

#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// One text of the page as the window draws it.
struct Reading {
    std::string what;
    AreaContrast seen;
};

class ExploreRhythmWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(portal.isServing());
        const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
        addTranscribedMeeting("Planning", Date{now - 3 * 3600.0}, std::vector<std::string>{"Let's plan the week."});
        addTranscribedMeeting("Design review", Date{now - 2 * 3600.0},
                              std::vector<std::string>{"The mockups are ready for review."});
        ASSERT_NO_FATAL_FAILURE(launch(2, [this](MirvakApp::Options& options) {
            options.scheme.reset();
            options.increasedContrast.reset();
            options.desktopBus = bus.connect("application");
        }));
    }

    // The application first, while the portal still answers.
    void TearDown() override { app.reset(); }

    // The Rhythm page on screen with its report drawn; null before.
    ExploreRhythmView* shownPage() const {
        for (ExploreRhythmView* page : window->findChildren<ExploreRhythmView*>()) {
            if (page->isVisible() && page->rhythm() && page->dayChart() && page->dayChart()->isVisible() &&
                !page->tiles().empty()) {
                return page;
            }
        }
        return nullptr;
    }

    // Each tile's heading and the weekdays under the day chart, read from
    // the window as it is drawn now.
    std::vector<Reading> read() const {
        std::vector<Reading> readings;
        ExploreRhythmView* page = shownPage();
        if (!page) {
            return readings;
        }
        const QImage shot = window->grab().toImage();
        const auto inWindow = [this](const QWidget* widget, const QRect& area) {
            return QRect(widget->mapTo(window, area.topLeft()), area.size());
        };
        for (ExploreStatTile* tile : page->tiles()) {
            const QLabel* title = tile->titleLabel();
            readings.push_back({title->text().toStdString(),
                                areaContrast(shot, inWindow(title, title->contentsRect()))});
        }
        const ExploreRhythmDayChart* chart = page->dayChart();
        const QRect plot = chart->mapFromScene(chart->chart()->plotArea()).boundingRect();
        const QRect labels(plot.left(), plot.bottom() + 3, plot.width(), chart->height() - plot.bottom() - 3);
        readings.push_back({"weekdays under the chart", areaContrast(shot, inWindow(chart, labels))});
        return readings;
    }

    static double weakest(const std::vector<Reading>& readings) {
        double least = readings.empty() ? 1 : readings.front().seen.ratio;
        for (const Reading& reading : readings) {
            least = std::min(least, reading.seen.ratio);
        }
        return least;
    }

    // Serves the event loop until every text of the page reads at 4.5 : 1
    // (the window may still be laying out or drawing), then checks each
    // as it was last read, naming the colours of any that does not.
    void expectReadable() const {
        std::vector<Reading> readings;
        serveUntil([&] {
            readings = read();
            return !readings.empty() && weakest(readings) >= 4.5;
        });
        ASSERT_FALSE(readings.empty()) << "the page stays on screen";
        for (const Reading& reading : readings) {
            EXPECT_GE(reading.seen.ratio, 4.5) << reading.what << ": " << reading.seen.ink.name().toStdString()
                                               << " on " << reading.seen.background.name().toStdString();
        }
    }

    PrivateBus bus;
    AppearancePortal portal{bus};
};

TEST_F(ExploreRhythmWindowTest, TheTilesAndTheWeekdaysStayReadableWhenTheDesktopSwitchesItsScheme) {
    window->resize(1400, 1000);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::rhythm)));
    ASSERT_TRUE(serveUntil([&] { return shownPage() != nullptr; })) << "the Rhythm page with its report";
    {
        SCOPED_TRACE("drawn in the light scheme it opened in");
        ASSERT_NO_FATAL_FAILURE(expectReadable());
    }
    screenshot("real-explore-rhythm-light.png");

    // Columns: name, the portal's value, the scheme the window turns to,
    // the screenshot.
    struct Step {
        const char* name;
        uint colorScheme;
        Theme::Scheme scheme;
        const char* picture;
    };
    const Step steps[] = {
        {"light to dark", 1, Theme::Scheme::dark, "real-explore-rhythm-switched-dark.png"},
        {"dark to light", 2, Theme::Scheme::light, "real-explore-rhythm-switched-light.png"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(portal.announce("color-scheme", step.colorScheme));
        ASSERT_TRUE(serveUntil([&] { return paletteScheme(window->palette()) == step.scheme; }))
            << "the window follows the desktop";
        ASSERT_NO_FATAL_FAILURE(expectReadable());
        screenshot(step.picture);
    }
}

} // namespace
} // namespace mirvak::test
