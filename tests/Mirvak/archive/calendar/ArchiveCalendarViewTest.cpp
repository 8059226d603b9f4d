// The calendar presentation offscreen, in New York with en_US: the period
// picker and the steps, a day's header opening its day with the blocks
// side by side, the first scrolls, blocks and month rows opening their
// meeting, the header's stacked form, and pictures of month, week, day and
// a clock-change day, light and dark.
#include "Mirvak/archive/calendar/ArchiveCalendarHourRule.h"
#include "Mirvak/archive/calendar/ArchiveCalendarButton.h"
#include "Mirvak/archive/calendar/ArchiveCalendarDayCell.h"
#include "Mirvak/archive/calendar/ArchiveCalendarDayView.h"
#include "Mirvak/archive/calendar/ArchiveCalendarEventButton.h"
#include "Mirvak/archive/calendar/ArchiveCalendarMonthView.h"
#include "Mirvak/archive/calendar/ArchiveCalendarView.h"
#include "Mirvak/archive/calendar/ArchiveCalendarWeekColumn.h"
#include "Mirvak/archive/calendar/ArchiveCalendarWeekView.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/archive/calendar/ArchiveCalendarFixtures.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::calendarRow;
using test::wallTime;

// Holds what a calendar view needs from outside: the rows, the bindings it writes period and date
// back to, the clock and the list of opened meetings. A test changes the bindings or the clock
// first, then calls makeView, acts on the widgets, settles and reads the widgets or bindings. The
// view works through pointers and closures into this fixture, so it must not outlive it; the tests
// hold it in a local pointer.
class ArchiveCalendarViewTest : public testing::Test {
protected:
    ArchiveCalendarViewTest() {
        // Three meetings at 10:00 on Wednesday 10 June, one from 23:00 to
        // 01:00 that night, five on Monday 15 June, one on the clock-change
        // day of November.
        const auto at = [this](int month, int day, int hour, int minute = 0) {
            return wallTime(calendar, 2026, month, day, hour, minute);
        };
        context.entries = sharedArchiveEntries({
            calendarRow("M-A", at(6, 10, 10), 3600, "Design review"),
            calendarRow("M-B", at(6, 10, 10), 5400, "Hiring sync"),
            calendarRow("M-C", at(6, 10, 10, 30), 2700, "Budget check-in"),
            calendarRow("M-N", at(6, 10, 23), 7200, "Night launch"),
            calendarRow("M-D1", at(6, 15, 8), 1800, "Standup"),
            calendarRow("M-D2", at(6, 15, 9), 1800, "Customer call"),
            calendarRow("M-D3", at(6, 15, 11), 1800, "Roadmap"),
            calendarRow("M-D4", at(6, 15, 14), 1800, "Retro"),
            calendarRow("M-D5", at(6, 15, 16), 1800, "One on one"),
            calendarRow("M-F1", at(11, 1, 1, 30), 1800, "Fall-back check"),
            calendarRow("M-F2", at(11, 1, 9), 4000, "Sunday planning"),
        });
        // The selected day is Wednesday the 10th while the clock says Friday the 12th, so a mix-up
        // of selection and today becomes visible.
        bindings.selectedDate = at(6, 10, 15);
        bindings.calendarPeriod = ArchiveCalendarPeriod::month;
        // Passed by pointer, so what the view selects can be read from the fixture's own bindings.
        context.bindings = &bindings;
        context.open = [this](const ArchiveEntry& entry) { opened.push_back(entry.id()); };
        // The palette belongs to the whole application and would carry over from one test to the
        // next; it is set here and again in the destructor.
        QApplication::setPalette(Theme{}.windowPalette());
    }
    ~ArchiveCalendarViewTest() override { QApplication::setPalette(Theme{}.windowPalette()); }

    // The view gets its size and rows before it is shown, and the pending layout work is done
    // before it is returned, so geometry can be read at once. The clock closure reads `now` when
    // it is called, not when the view is made.
    std::unique_ptr<ArchiveCalendarView> makeView(int width = 1300, int height = 860) {
        auto view = std::make_unique<ArchiveCalendarView>(
            nullptr, [] { return ZonedCalendar::make("America/New_York", "en_US"); }, [this] { return now; });
        view->resize(width, height);
        view->update(context);
        view->show();
        settle();
        return view;
    }
    // Handling one event can post further ones, such as layout requests, hence several rounds.
    // processEvents leaves deferred deletions alone, so they are sent explicitly; otherwise
    // widgets given up with deleteLater would still be found as children.
    static void settle() {
        for (int round = 0; round < 4; ++round) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The ASSERT ends only this helper: a picture that cannot be written fails the test, but the
    // caller goes on.
    static void save(QWidget& widget, const std::string& name) {
        settle();
        ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }
    // Searches the whole tree below root by accessible name and passes over hidden buttons. It
    // returns null when nothing matches, so callers check the result before using it.
    template <class Button>
    static Button* named(QWidget& root, const QString& name) {
        for (Button* button : root.findChildren<Button*>()) {
            if (button->accessibleName() == name && button->isVisible()) {
                return button;
            }
        }
        return nullptr;
    }

    const ZonedCalendar calendar = ZonedCalendar::make("America/New_York", "en_US");
    // Has to stay below `calendar`, because members are initialized in the order of their
    // declaration and this one uses it.
    Date now = wallTime(calendar, 2026, 6, 12, 9);
    ArchivePresentationBindings bindings;
    ArchivePresentationContext context;
    std::vector<std::string> opened;
};

TEST_F(ArchiveCalendarViewTest, TheWeekOpensADayWithItsBlocksSideBySide) {
    auto view = makeView();
    EXPECT_EQ(view->titleLabel()->text(), "June 2026");
    view->periodButton(ArchiveCalendarPeriod::week)->click();
    settle();
    EXPECT_EQ(bindings.calendarPeriod, ArchiveCalendarPeriod::week);
    ASSERT_NE(view->weekView(), nullptr);
    // The week from 7 to 13 June has four meetings. The night launch counts once here, although it
    // is drawn as two blocks.
    EXPECT_EQ(view->weekView()->countLabel()->text(), "4 recordings");
    EXPECT_EQ(view->subtitleLabel()->text(), "Recordings throughout your week");
    EXPECT_EQ(view->previousButton()->accessibleName(), "Previous week");
    // The night launch is drawn on Wednesday and on Thursday.
    int nightBlocks = 0;
    for (ArchiveCalendarWeekColumn* column : view->weekView()->columns()) {
        for (ArchiveCalendarEventButton* block : column->blocks()) {
            // The comparison adds 1 for each block of the night launch and 0 for others.
            nightBlocks += block->entry().id() == "M-N";
            EXPECT_TRUE(block->compact());
            EXPECT_EQ(block->shownTexts().size(), 2);
        }
    }
    EXPECT_EQ(nightBlocks, 2);
    // Thursday's part of the night launch begins at its top: the week
    // scrolls to midnight.
    EXPECT_EQ(view->weekView()->scrolledHour(), 0u);
    save(*view, "archive-calendar-week-light.png");

    // The name holds the full date and the count, so finding the button already checks both.
    auto* wednesday = named<ArchiveCalendarButton>(*view, "Show Wednesday, June 10, 2026, 4 recordings");
    ASSERT_NE(wednesday, nullptr);
    EXPECT_TRUE(wednesday->accessibleSelected());
    auto* friday = named<ArchiveCalendarButton>(*view, "Show Friday, June 12, 2026, 0 recordings");
    ASSERT_NE(friday, nullptr);
    EXPECT_EQ(friday->accessibleValue(), "Today");
    EXPECT_EQ(friday->toolTip(), "Open day");
    wednesday->click();
    settle();
    EXPECT_EQ(bindings.calendarPeriod, ArchiveCalendarPeriod::day);
    EXPECT_TRUE(view->periodButton(ArchiveCalendarPeriod::day)->isChecked());
    EXPECT_EQ(view->titleLabel()->text(), "Wednesday, June 10");
    ArchiveCalendarDayView* day = view->dayView();
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->countLabel()->text(), "4 recordings");
    EXPECT_EQ(day->zoneLabel()->text(), "ET");
    // The first block is at 10:00 and the day opens one hour above it.
    EXPECT_EQ(day->scrolledHour(), 9u);
    // The 09:00 line near the top, its label whole.
    const int top = day->scrollArea()->verticalScrollBar()->value();
    // 9 × 76 = 684, so the scroll position may lie between 684 and 698.
    EXPECT_LE(top, 14 + 9 * 76);
    EXPECT_GE(top, 9 * 76);
    // The three 10:00 blocks stand side by side and do not overlap.
    std::vector<QRect> morning;
    // The night launch is left out, since only the three morning meetings overlap in time and have
    // to share the width.
    for (ArchiveCalendarEventButton* block : day->blocks()) {
        if (block->entry().id() != "M-N") {
            morning.push_back(block->geometry());
            EXPECT_FALSE(block->compact());
        }
    }
    ASSERT_EQ(morning.size(), 3u);
    for (std::size_t a = 0; a < morning.size(); ++a) {
        for (std::size_t b = a + 1; b < morning.size(); ++b) {
            EXPECT_FALSE(morning[a].intersects(morning[b])) << a << " " << b;
        }
    }
    save(*view, "archive-calendar-day-light.png");
}

// Follows one selected date through day, month and week steps; each check depends on where the
// steps before it ended.
TEST_F(ArchiveCalendarViewTest, StepsAndTodayMoveTheSelectedDate) {
    bindings.calendarPeriod = ArchiveCalendarPeriod::day;
    auto view = makeView();
    EXPECT_EQ(view->nextButton()->accessibleName(), "Next day");
    EXPECT_EQ(view->nextButton()->toolTip(), "Next day");
    view->nextButton()->click();
    settle();
    EXPECT_EQ(view->titleLabel()->text(), "Thursday, June 11");
    EXPECT_EQ(view->dayView()->countLabel()->text(), "1 recording");
    // The night launch, clipped to Thursday's top, still tells its start.
    ASSERT_EQ(view->dayView()->blocks().size(), 1u);
    EXPECT_EQ(view->dayView()->blocks()[0]->shownTexts()[1], "11:00\u202fPM · 2 hr");
    // The clipped block begins at the top of Thursday, so there is no hour above it to show.
    EXPECT_EQ(view->dayView()->scrolledHour(), 0u);
    // Two clicks with no event processing in between must count as two steps, from the 11th to the
    // 9th.
    view->previousButton()->click();
    view->previousButton()->click();
    settle();
    EXPECT_EQ(view->titleLabel()->text(), "Tuesday, June 9");
    EXPECT_EQ(view->dayView()->countLabel()->text(), "0 recordings");
    EXPECT_TRUE(view->dayView()->emptyLabel()->isVisible());
    // With no block to go by, an empty day opens at 8:00.
    EXPECT_EQ(view->dayView()->scrolledHour(), 8u);
    view->todayButton()->click();
    settle();
    // Today takes over the clock's exact moment, 09:00 included, and not just its date.
    EXPECT_EQ(bindings.selectedDate.secondsSince1970, now.secondsSince1970);
    EXPECT_EQ(view->titleLabel()->text(), "Friday, June 12");

    view->periodButton(ArchiveCalendarPeriod::month)->click();
    view->nextButton()->click();
    settle();
    EXPECT_EQ(view->titleLabel()->text(), "July 2026");
    EXPECT_EQ(view->previousButton()->toolTip(), "Previous month");
    // The month step led from 12 June to 12 July, a Sunday. Its week runs from the 12th to the
    // 18th, so the next one is the 19th to the 25th.
    view->periodButton(ArchiveCalendarPeriod::week)->click();
    view->nextButton()->click();
    settle();
    EXPECT_EQ(view->titleLabel()->text(), "Jul 19\u2009\u2013\u200925, 2026");
}

TEST_F(ArchiveCalendarViewTest, NewRowsForTheSameDayDoNotScrollAgain) {
    bindings.calendarPeriod = ArchiveCalendarPeriod::day;
    auto view = makeView();
    QScrollBar* bar = view->dayView()->scrollArea()->verticalScrollBar();
    // Moves away from the opening position, so that a second automatic scroll would show.
    bar->setValue(0);
    // At 06:00 this becomes the day's earliest meeting, the one an opening scroll would go by.
    context.entries.push_back(
        std::make_shared<const ArchiveEntry>(calendarRow("M-E", wallTime(calendar, 2026, 6, 10, 6), 600, "Early")));
    view->update(context);
    settle();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view->dayView()->countLabel()->text(), "5 recordings");
    // A different day does scroll anew, so the bar leaves the 0 set above.
    view->nextButton()->click();
    settle();
    EXPECT_NE(view->dayView()->scrollArea()->verticalScrollBar()->value(), 0);
}

// A month whose rows do not fit the area scrolls; it opens with today's
// week in view, also when today lies in its last week.
TEST_F(ArchiveCalendarViewTest, AMonthTooTallForItsAreaShowsTodaysWeek) {
    // 29 June is a Monday in the fifth and last row of the June grid, which is out of sight unless
    // the view scrolls.
    now = wallTime(calendar, 2026, 6, 29, 9);
    bindings.selectedDate = now;
    auto view = makeView(910, 520);
    settle(); // the grid's rows and its scroll range are laid out
    ArchiveCalendarMonthView* month = view->monthView();
    ASSERT_NE(month, nullptr);
    QScrollArea* scroll = month->scrollArea();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "five rows of 110 points do not fit";
    ArchiveCalendarDayCell* today = nullptr;
    // Groups and cells run in parallel: the cell at an index shows the group at the same index.
    for (std::size_t index = 0; index < month->groups().size(); ++index) {
        if (calendar.isSameDay(month->groups()[index].day, now)) {
            today = month->cells()[index];
        }
    }
    ASSERT_NE(today, nullptr);
    // Mapped into the viewport, the rectangle already reflects the scroll position, so contains()
    // asks whether the whole cell can be seen.
    const QRect shown(today->mapTo(scroll->viewport(), QPoint(0, 0)), today->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << "today at " << shown.top() << "–" << shown.bottom() << " in " << scroll->viewport()->height();
    save(*view, "archive-calendar-month-short-today.png");
    // The user's own scroll stays through a resize.
    scroll->verticalScrollBar()->setValue(0);
    // Ten points more are still too few for five rows of 110, 550 in all, so the area remains
    // scrollable and a position of 0 means that nothing moved it.
    view->resize(910, 530);
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(ArchiveCalendarViewTest, BlocksAndMonthRowsOpenTheirMeeting) {
    auto view = makeView();
    ArchiveCalendarMonthView* month = view->monthView();
    ASSERT_NE(month, nullptr);
    ASSERT_EQ(month->cells().size(), 35u);
    std::vector<QString> symbols;
    for (QLabel* label : month->weekdayLabels()) {
        symbols.push_back(label->text());
    }
    EXPECT_EQ(symbols.front(), "Sun");
    EXPECT_EQ(symbols.back(), "Sat");
    // 860 high: five rows of more than 144 points show three entries.
    EXPECT_EQ(month->maxVisibleEntries(), 3);
    ArchiveCalendarDayCell* busy = nullptr;
    // The loop has no break and keeps the last match. 10 June has four meetings, more than three
    // as well, but 15 June with its five comes later in the grid.
    for (ArchiveCalendarDayCell* cell : month->cells()) {
        if (cell->entryRows().size() == 3 && cell->overflowButton()) {
            busy = cell;
        }
    }
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->countLabel()->text(), "5");
    EXPECT_EQ(busy->countLabel()->accessibleName(), "5 recordings");
    // Five meetings less the three rows shown.
    EXPECT_EQ(busy->overflowButton()->text(), "+2 more");
    EXPECT_EQ(busy->overflowButton()->accessibleName(), "Show all 5 recordings on Jun 15, 2026");
    EXPECT_EQ(busy->entryRows()[0]->accessibleName(), "Open Standup, 8:00\u202fAM, 30 min");
    busy->entryRows()[0]->click();
    EXPECT_EQ(opened, std::vector<std::string>{"M-D1"});
    save(*view, "archive-calendar-month-light.png");
    busy->overflowButton()->click();
    settle();
    EXPECT_EQ(bindings.calendarPeriod, ArchiveCalendarPeriod::day);
    EXPECT_EQ(view->titleLabel()->text(), "Monday, June 15");
    ASSERT_EQ(view->dayView()->blocks().size(), 5u);
    ArchiveCalendarEventButton* block = view->dayView()->blocks()[0];
    EXPECT_EQ(block->toolTip(), "Standup · Jun 15, 2026, 8:00\u202fAM · 30 min");
    block->click();
    // Made without a parent, the menu belongs to the unique_ptr.
    std::unique_ptr<QMenu> menu(block->makeContextMenu(nullptr));
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), "Open Meeting");
    menu->actions().front()->trigger();
    // The same meeting three times: from the month row, from the click on the block and from the
    // menu's first action.
    EXPECT_EQ(opened, (std::vector<std::string>{"M-D1", "M-D1", "M-D1"}));
    // A day of the leading week opens in its own month.
    view->periodButton(ArchiveCalendarPeriod::month)->click();
    settle();
    // The first cell is 31 May, the one leading day of the June grid.
    ArchiveCalendarDayCell* leading = view->monthView()->cells().front();
    EXPECT_FALSE(leading->inShownMonth());
    leading->dayNumberButton()->click();
    settle();
    EXPECT_EQ(view->titleLabel()->text(), "Sunday, May 31");
}

TEST_F(ArchiveCalendarViewTest, TheControlsMoveBelowTheTitleWhenTheyDoNotFit) {
    auto view = makeView(1300);
    EXPECT_FALSE(view->headerStacked());
    EXPECT_EQ(view->periodPicker()->accessibleName(), "Calendar period");
    // The picker has a fixed width, so a narrow window has to move the controls and not squeeze
    // them.
    EXPECT_EQ(view->periodPicker()->width(), 198);
    view->resize(420, 860);
    settle();
    EXPECT_TRUE(view->headerStacked());
    // At least as wide as its size hint, so the title is not cut in the narrow window.
    EXPECT_GE(view->titleLabel()->width(), view->titleLabel()->sizeHint().width());
    // Both places are mapped to the view, because positions relative to different parents could
    // not be compared.
    EXPECT_GT(view->periodPicker()->mapTo(view.get(), QPoint()).y(), view->titleLabel()->mapTo(view.get(), QPoint()).y());
    save(*view, "archive-calendar-narrow-header.png");
    view->resize(1300, 860);
    settle();
    // Stacking is decided again at each width and is undone when there is room.
    EXPECT_FALSE(view->headerStacked());
}

// Every hour label of a week column stays whole in its 42-point column:
// the widest ("12:00 AM", "10:00 PM" in en_US) is drawn smaller rather
// than cut at the column's leading edge.
TEST_F(ArchiveCalendarViewTest, WeekHourLabelsFitTheirColumn) {
    auto view = makeView(1180, 780);
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*view);
    const ArchiveCalendarHourRule::Style style = ArchiveCalendarHourRule::weekStyle;
    // 12 June has all 24 hours, so wallTime succeeds for each one.
    for (int hour = 0; hour < 24; ++hour) {
        const ArchiveCalendarHourRule rule{wallTime(calendar, 2026, 6, 12, hour), false};
        const QString text = QString::fromStdString(rule.labelLines(calendar).front());
        SCOPED_TRACE(text.toStdString());
        const QFont fitted = ArchiveCalendarHourRule::fittedFont(look.hourLabel, text, style.labelWidth);
        const double width = QFontMetricsF(fitted).horizontalAdvance(text);
        EXPECT_LE(width, style.labelWidth + 0.5);
        // A QFont is sized either in pixels or in points and gives -1 for the other; both sizes
        // are read the same way so that they can be compared.
        const double size = fitted.pixelSize() > 0 ? fitted.pixelSize() : fitted.pointSizeF();
        const double original = look.hourLabel.pixelSize() > 0 ? look.hourLabel.pixelSize() : look.hourLabel.pointSizeF();
        // The font may shrink only down to the smallest scale; the 1 taken off leaves room for
        // rounding to whole sizes.
        EXPECT_GE(size, original * ArchiveCalendarHourRule::smallestScale - 1);
    }
}

// Mainly writes pictures to look at. What it checks itself is that they can be saved and that the
// clock-change day has 25 hours.
TEST_F(ArchiveCalendarViewTest, PicturesLightAndDark) {
    const std::pair<const char*, Theme> themes[] = {
        {"light", Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}},
        {"dark", Theme{Theme::Selection::ocean, Theme::Scheme::dark, false}},
    };
    for (const auto& [name, theme] : themes) {
        SCOPED_TRACE(name);
        // Set before the views are made, so they are built and drawn with this theme's colors.
        QApplication::setPalette(theme.windowPalette());
        // Set again in each round, because the round before ends on 1 November.
        bindings.selectedDate = wallTime(calendar, 2026, 6, 10, 15);
        for (ArchiveCalendarPeriod period : allArchiveCalendarPeriods) {
            bindings.calendarPeriod = period;
            auto view = makeView();
            save(*view, std::string("archive-calendar-") + std::string(toString(period)) + "-" + name + ".png");
        }
        // The day the clocks fall back: 25 hours, each labelled with its zone.
        bindings.calendarPeriod = ArchiveCalendarPeriod::day;
        bindings.selectedDate = wallTime(calendar, 2026, 11, 1, 12);
        auto view = makeView();
        ASSERT_EQ(view->dayView()->day().hourStarts.size(), 25u);
        // At the top the picture begins at midnight and takes in the hour that comes twice.
        view->dayView()->scrollArea()->verticalScrollBar()->setValue(0);
        save(*view, std::string("archive-calendar-clock-change-day-") + name + ".png");
        bindings.calendarPeriod = ArchiveCalendarPeriod::week;
        // The day view still exists and shares these bindings, but it is not updated again; this
        // picture comes from a view of its own.
        auto week = makeView();
        save(*week, std::string("archive-calendar-clock-change-week-") + name + ".png");
    }
}

} // namespace
} // namespace mirvak
