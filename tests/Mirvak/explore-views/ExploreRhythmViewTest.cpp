// The Rhythm page over a real recorder: the keyed rebuild (a superseded
// report is dropped), the scope setting, the working-hours steppers saved
// at once, the day card opening the review over that day's meetings, and
// pictures of the three scopes.

#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExploreRhythmView.h"

#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreRhythmDayChart.h"
#include "Mirvak/explore-views/ExploreRhythmDayGrid.h"
#include "Mirvak/explore-views/ExploreRhythmHeatMap.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"
#include "tests/support/qt/Contrast.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utility>

namespace mirvak::test {
namespace {

using Scope = ExploreRhythm::Scope;

constexpr double day = 86400;
// Monday 3 March 2025, 00:00 UTC.
constexpr double monday = 1740960000;

class ExploreRhythmViewTest : public ExploreViewsFixture {
protected:
    // A page whose first (absent) report from the model has landed.
    std::unique_ptr<ExploreRhythmView> page(const Theme& pageTheme = {}) {
        auto view = std::make_unique<ExploreRhythmView>(pageTheme, *store, nullptr);
        view->resize(900, 1300);
        settle(*view);
        return view;
    }

    void settle(ExploreRhythmView& view) {
        EXPECT_TRUE(serveUntil([&] { return !view.isBuilding(); }));
    }

    ExploreRhythm::Day rhythmDay(double start, std::vector<std::pair<std::string, double>> meetings = {}) {
        ExploreRhythm::Day result{Date{start}, {}};
        double at = start + 9 * 3600;
        for (const auto& [id, duration] : meetings) {
            result.meetings.push_back({id, id == weeklyID ? "Weekly sync" : "Planning", Date{at}, duration});
            at += duration + 600;
        }
        return result;
    }

    ExploreRhythm report(Scope scope) {
        ExploreRhythm rhythm;
        rhythm.scope = scope;
        rhythm.weekdayAverage = 2400;
        rhythm.previousWeekdayAverage = 1500;
        rhythm.meetingCount = 5;
        rhythm.totalSeconds = 12000;
        rhythm.backToBack = 2;
        rhythm.longestChain = 2;
        rhythm.afterHours = 1;
        rhythm.focusSeconds = 40000;
        rhythm.meetingFreeWeekdays = 1;
        rhythm.yourTalkShare = 0.42;
        rhythm.averageStartHour = 9.5;
        rhythm.busiestSlot = ExploreRhythm::Slot{3, 10};
        rhythm.grid[3][10] = 45;
        rhythm.grid[2][14] = 20;
        rhythm.grid[6][11] = 30;
        const int length = scope == Scope::week ? 7 : 31;
        const double first = scope == Scope::week ? monday : monday - 2 * day;
        rhythm.period = {Date{first}, Date{first + length * day}};
        for (int n = 0; n < length; ++n) {
            const double start = first + n * day;
            if (start == monday + day) {
                rhythm.days.push_back(rhythmDay(start, {{weeklyID, 2700}, {planningID, 1800}}));
            } else if (n % 3 == 0) {
                rhythm.days.push_back(rhythmDay(start, {{planningID, 600.0 * (n % 7 + 1)}}));
            } else {
                rhythm.days.push_back(rhythmDay(start));
            }
        }
        if (scope == Scope::year) {
            rhythm.days.clear();
            rhythm.period = {Date{1735689600}, Date{1735689600 + 365 * day}};
            for (int n = 0; n < 365; ++n) {
                const double start = 1735689600 + n * day;
                rhythm.year.push_back(n % 4 == 0 ? rhythmDay(start, {{planningID, 300.0 * (n % 11)}})
                                                 : rhythmDay(start));
            }
        }
        return rhythm;
    }
};

TEST_F(ExploreRhythmViewTest, FirstLaunchShowsWeekDefaultHoursAndProgressUntilAReport) {
    auto view = page();
    EXPECT_EQ(view->scope(), Scope::week);
    EXPECT_TRUE(view->scopeButton(Scope::week)->isChecked());
    EXPECT_EQ(view->hoursButton()->text().toStdString(), "Working hours 9:00\xe2\x80\x93"
                                                         "18:00");
    // No snapshot: the report stays absent and the progress shows.
    EXPECT_FALSE(view->rhythm().has_value());
    EXPECT_NE(view->progress(), nullptr);

    view->applyReport(view->rebuildKey(), report(Scope::week));
    EXPECT_EQ(view->progress(), nullptr);
    ASSERT_NE(view->dayChart(), nullptr);
    EXPECT_EQ(view->dayChart()->labels().size(), 7U);
    // Assistive technology reads the chart as a table of days and minutes.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view->dayChart());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "Meeting time per day");
    EXPECT_EQ(table->text(QAccessible::Description), "0 to 75 minutes");
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 7);
    EXPECT_EQ(table->tableInterface()->columnDescription(1), "Minutes in meetings");
    ASSERT_NE(table->tableInterface()->cellAt(1, 0), nullptr);
    EXPECT_EQ(table->tableInterface()->cellAt(1, 0)->text(QAccessible::Name), "Mar 4, 2025");
    EXPECT_EQ(table->tableInterface()->cellAt(1, 1)->text(QAccessible::Name), "75 minutes");
    EXPECT_EQ(view->comparisonLabel()->text().toStdString(), "+15 min vs last week");
    ASSERT_EQ(view->tiles().size(), 8U);
    EXPECT_EQ(view->tiles()[2]->titleLabel()->text(), "Outside working hours");
    EXPECT_EQ(view->heatMap()->accessibleName().toStdString(), "Busiest: Tuesday around 10:00\xe2\x80\xaf"
                                                               "AM");
}

// The shared chart's press handling picks the day under the pointer, also
// one without meetings; each table row lies over its day's bar, where a
// screen reader's pointer would click it.
TEST_F(ExploreRhythmViewTest, APressOnABarPicksItsDayAndTableRowsLieOverTheBars) {
    auto view = page();
    view->show();
    view->applyReport(view->rebuildKey(), report(Scope::week));
    QApplication::processEvents();
    ExploreRhythmDayChart* chart = view->dayChart();
    ASSERT_NE(chart, nullptr);
    // Saturday (no meetings) and Tuesday (two).
    for (const int bar : {5, 1}) {
        SCOPED_TRACE(bar);
        // A pick draws the chart again: the new one is laid out first.
        QApplication::processEvents();
        chart = view->dayChart();
        const QRect column = chart->dayColumn(static_cast<std::size_t>(bar));
        ASSERT_FALSE(column.isEmpty());
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, column.center());
        ASSERT_TRUE(view->selectedDay().has_value());
        EXPECT_EQ(view->selectedDay()->secondsSince1970, monday + bar * day);
        ASSERT_NE(view->dayCard(), nullptr);
    }
    QApplication::processEvents();
    chart = view->dayChart();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(chart);
    ASSERT_NE(table, nullptr);
    const QRect first = table->tableInterface()->cellAt(0, 0)->rect();
    const QRect last = table->tableInterface()->cellAt(6, 1)->rect();
    EXPECT_EQ(first.topLeft(), chart->mapToGlobal(chart->dayColumn(0).topLeft()));
    EXPECT_GT(last.left(), first.right());
    EXPECT_TRUE(table->rect().contains(last.center()));
    // No pick outside the plot, under the day labels.
    const std::optional<Date> picked = view->selectedDay();
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, QPoint(chart->dayColumn(3).center().x(), chart->viewport()->height() - 2));
    EXPECT_EQ(view->selectedDay(), picked);
}

TEST_F(ExploreRhythmViewTest, ScopeSwitchStoresMonthAndClearsTheSelectedDay) {
    auto view = page();
    view->applyReport(view->rebuildKey(), report(Scope::week));
    view->dayChart()->pickBar(1);
    ASSERT_TRUE(view->selectedDay().has_value());
    ASSERT_NE(view->dayCard(), nullptr);

    view->scopeButton(Scope::month)->click();
    EXPECT_EQ(view->scope(), Scope::month);
    EXPECT_EQ(defaults->string("explore.rhythm.scope"), std::optional<std::string>("month"));
    settle(*view);
    EXPECT_FALSE(view->selectedDay().has_value());
    EXPECT_EQ(view->dayCard(), nullptr);
    // Read again, the page starts in the stored scope.
    EXPECT_EQ(ExploreRhythmView(theme, *store, nullptr).scope(), Scope::month);
}

TEST_F(ExploreRhythmViewTest, ASupersededReportNeverReplacesTheCurrentOne) {
    auto view = page();
    const std::string weekKey = view->rebuildKey();
    view->setScope(Scope::month);
    settle(*view);
    const std::string monthKey = view->rebuildKey();
    ASSERT_NE(weekKey, monthKey);

    // The service answers month first, then the older week request.
    view->applyReport(monthKey, report(Scope::month));
    view->applyReport(weekKey, report(Scope::week));
    ASSERT_TRUE(view->rhythm().has_value());
    EXPECT_EQ(view->rhythm()->scope, Scope::month);
    EXPECT_EQ(view->dayChart()->labels().size(), 31U);
}

TEST_F(ExploreRhythmViewTest, SteppersAreBoundedAndEveryStepIsSaved) {
    auto view = page();
    EXPECT_EQ(view->startStepper()->maximum(), 17);
    EXPECT_EQ(view->endStepper()->minimum(), 10);
    EXPECT_EQ(view->endStepper()->maximum(), 24);

    view->endStepper()->stepUp();
    EXPECT_EQ(store->explore().user().state().workEnd, 19);
    EXPECT_EQ(ExploreUserStore(defaults).state().workEnd, 19);
    EXPECT_EQ(view->hoursButton()->text().toStdString(), "Working hours 9:00\xe2\x80\x93"
                                                         "19:00");
    EXPECT_EQ(view->startStepper()->maximum(), 18);

    view->setWorkStart(40);
    EXPECT_EQ(store->explore().user().state().workStart, 18);
    EXPECT_EQ(ExploreUserStore(defaults).state().workStart, 18);
    view->setWorkEnd(0);
    EXPECT_EQ(store->explore().user().state().workEnd, 19);
    view->setWorkEnd(30);
    EXPECT_EQ(store->explore().user().state().workEnd, 24);
    // The hours are part of the key: the rebuild asks again.
    EXPECT_NE(view->rebuildKey().find(":18:24"), std::string::npos);
}

// The popup opens under its button with the keyboard in Start: arrows step
// it, Tab moves on to End.
TEST_F(ExploreRhythmViewTest, TheHoursPopupOpensWithTheKeyboardInStart) {
    auto view = page();
    view->show();
    QApplication::processEvents();
    view->hoursButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(view->hoursPopup()->isVisible());
    EXPECT_EQ(view->hoursPopup()->width(), 280);
    EXPECT_TRUE(view->startStepper()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(view->endStepper()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(store->explore().user().state().workEnd, 19);
    view->hoursPopup()->hide();
}

TEST_F(ExploreRhythmViewTest, StoredHoursOutOfOrderAreRepairedButNotWrittenBeforeAStep) {
    ExploreUserState state = store->explore().user().state();
    state.workStart = 20;
    state.workEnd = 8;
    store->explore().user().setState(state);
    auto view = page();
    EXPECT_EQ(view->startStepper()->value(), 7);
    EXPECT_EQ(view->endStepper()->value(), 21);
    EXPECT_EQ(store->explore().user().state().workStart, 20);
    EXPECT_EQ(store->explore().user().state().workEnd, 8);

    view->endStepper()->stepUp();
    EXPECT_EQ(store->explore().user().state().workStart, 7);
    EXPECT_EQ(store->explore().user().state().workEnd, 22);
}

TEST_F(ExploreRhythmViewTest, DayCardOpensTheReviewOverExactlyThatDaysMeetings) {
    auto view = page();
    view->applyReport(view->rebuildKey(), report(Scope::week));
    view->dayChart()->pickBar(1);
    ASSERT_NE(view->dayCard(), nullptr);
    EXPECT_EQ(view->dayCard()->subtitleLabel()->text().toStdString(), "2 meetings \xc2\xb7 1 h 15 min");
    const auto links = view->dayCard()->findChildren<ExploreMeetingLink*>();
    ASSERT_EQ(links.size(), 2);
    links[1]->click();
    EXPECT_EQ(store->selection(), std::optional<std::string>(planningID));
    ASSERT_TRUE(store->reviewSequence().has_value());
    ASSERT_EQ(store->reviewSequence()->meetings.size(), 2U);
    EXPECT_EQ(store->reviewSequence()->meetings[0].id, weeklyID);
    EXPECT_EQ(store->reviewSequence()->meetings[1].id, planningID);

    // A day without meetings still opens a card.
    view->dayChart()->pickBar(2);
    EXPECT_EQ(view->dayCard()->subtitleLabel()->text(), "No meetings");
}

TEST_F(ExploreRhythmViewTest, YearScopeShowsTheDayGridAndItsSquaresPickDays) {
    auto view = page();
    view->setScope(Scope::year);
    settle(*view);
    view->applyReport(view->rebuildKey(), report(Scope::year));
    EXPECT_EQ(view->dayChart(), nullptr);
    ASSERT_NE(view->dayGrid(), nullptr);
    // 2025 starts on a Wednesday; US weeks start on Sunday.
    EXPECT_EQ(view->dayGrid()->lead(), 3);
    EXPECT_EQ(view->dayGrid()->dayAt(QPoint(1, 1)), nullptr);
    const ExploreRhythm::Day* first = view->dayGrid()->dayAt(view->dayGrid()->cellRect(0).center());
    ASSERT_NE(first, nullptr);
    view->selectDay(first->day);
    ASSERT_NE(view->dayCard(), nullptr);
}

// The page keeps its parts from one report to the next and refills them:
// after reports that hide the comparison, drop a tile, show the year's
// grid, select a day and take the report away again, each report looks as
// it does on a page that never showed another.
TEST_F(ExploreRhythmViewTest, ARefilledPageLooksLikeAFreshOne) {
    ExploreRhythm plain = report(Scope::month);
    plain.previousWeekdayAverage.reset();
    plain.averageStartHour.reset();
    plain.busiestSlot.reset();
    plain.grid = {};
    const std::pair<const char*, ExploreRhythm> reports[] = {
        {"week", report(Scope::week)}, {"month without comparison", plain}, {"year", report(Scope::year)}, {"month", report(Scope::month)}};
    auto reused = page();
    reused->setAttribute(Qt::WA_DontShowOnScreen);
    reused->show();
    for (const auto& [name, shown] : reports) {
        SCOPED_TRACE(name);
        reused->setScope(shown.scope);
        settle(*reused);
        reused->applyReport(reused->rebuildKey(), shown);
        QApplication::processEvents();
        const QImage refilled = reused->grab().toImage();
        EXPECT_EQ(reused->tiles().size(), shown.averageStartHour ? 8U : 7U);
        EXPECT_EQ(reused->comparisonLabel() != nullptr, shown.previousWeekdayAverage.has_value());

        auto fresh = page();
        fresh->setScope(shown.scope);
        settle(*fresh);
        fresh->applyReport(fresh->rebuildKey(), shown);
        fresh->setAttribute(Qt::WA_DontShowOnScreen);
        fresh->show();
        QApplication::processEvents();
        EXPECT_TRUE(refilled == fresh->grab().toImage());

        // A selected day, then the report taken away and given back.
        if (shown.scope == Scope::year) {
            reused->selectDay(Date{1735689600 + 8 * day});
        } else {
            reused->dayChart()->pickBar(1);
        }
        ASSERT_NE(reused->dayCard(), nullptr);
        reused->applyReport(reused->rebuildKey(), std::nullopt);
        EXPECT_NE(reused->progress(), nullptr);
        EXPECT_EQ(reused->dayCard(), nullptr);
        EXPECT_TRUE(reused->tiles().empty());
    }
}

// The tiles' headings are text in their tint ("Outside working hours" in
// orange, "Focus time available" in green): as drawn, each reads at
// 4.5 : 1 on its tile in both schemes.
TEST_F(ExploreRhythmViewTest, TileHeadingsReadInTheirTintInBothSchemes) {
    Theme dark;
    dark.scheme = Theme::Scheme::dark;
    for (const auto& [name, pageTheme] : {std::pair{"light", theme}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(pageTheme.windowPalette());
        auto view = page(pageTheme);
        view->applyReport(view->rebuildKey(), report(Scope::week));
        QApplication::processEvents();
        ASSERT_EQ(view->tiles().size(), 8U);
        const QImage shot = view->grab().toImage();
        for (ExploreStatTile* tile : view->tiles()) {
            QLabel* title = tile->titleLabel();
            SCOPED_TRACE(title->text().toStdString());
            const QRect area(title->mapTo(view.get(), title->contentsRect().topLeft()), title->contentsRect().size());
            const AreaContrast seen = areaContrast(shot, area);
            EXPECT_GE(seen.ratio, 4.5) << seen.ink.name().toStdString() << " on " << seen.background.name().toStdString();
        }
    }
    QApplication::setPalette(theme.windowPalette());
}

TEST_F(ExploreRhythmViewTest, Pictures) {
    Theme dark;
    dark.scheme = Theme::Scheme::dark;
    Theme contrast;
    contrast.selection = Theme::Selection::highContrast;
    const std::pair<const char*, Theme> themes[] = {{"light", theme}, {"dark", dark}, {"contrast", contrast}};
    for (const auto& [name, pageTheme] : themes) {
        for (Scope scope : ExploreRhythm::allScopes()) {
            QApplication::setPalette(pageTheme.windowPalette());
            auto view = page(pageTheme);
            view->setScope(scope);
            settle(*view);
            view->applyReport(view->rebuildKey(), report(scope));
            if (scope == Scope::year) {
                view->selectDay(Date{1735689600 + 8 * day});
            } else {
                view->dayChart()->pickBar(1);
            }
            savePicture(*view, std::string("explore-rhythm-") + std::string(toString(scope)) + "-" + name + ".png");
        }
    }
    QApplication::setPalette(theme.windowPalette());
}

// The desktop turning dark with a report on screen: the comparison, the
// day chart (with a picked day and its card) or the year's grid and its
// legend, the tiles' tints and the heat map are drawn in the dark theme,
// as on a page made dark.
TEST_F(ExploreRhythmViewTest, ASwitchOfTheSchemeDrawsTheReportAsOneMadeInIt) {
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    for (const Scope scope : {Scope::week, Scope::year}) {
        SCOPED_TRACE(std::string(toString(scope)));
        const auto fill = [&](ExploreRhythmView& view) {
            view.setScope(scope);
            settle(view);
            view.applyReport(view.rebuildKey(), report(scope));
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.show();
            QApplication::processEvents();
            if (scope == Scope::week) {
                view.dayChart()->pickBar(1);
            }
            serveLayout();
        };
        auto switched = page(theme);
        fill(*switched);
        QApplication::setPalette(dark.windowPalette());
        serveLayout();
        setExplorePageTheme(ExploreFeature::rhythm, switched.get(), dark);
        serveLayout();
        const QImage picture = switched->grab().toImage();
        auto made = page(dark);
        fill(*made);
        expectSamePicture(picture, made->grab().toImage(),
                          "explore-rhythm-" + std::string(toString(scope)) + "-scheme-switch");
        QApplication::setPalette(theme.windowPalette());
    }
}

} // namespace
} // namespace mirvak::test
