// The due date's pop-up to a screen reader: the day grid is the one
// focused node, named with the day chosen, and each day the arrow keys
// choose is a node of its own (a reader speaks a focus move to another
// node, never a node it is on renamed). Where a reader listens, Qt makes
// the calendar's nodes before the pop-up describes them; the desktop's
// focus speech test meets that case on a real accessibility bus.
#include "Mirvak/meeting/ActionItemEditorPopover.h"
#include "tests/Mirvak/meeting/ActionItemFixture.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/qt/FocusedNodes.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

std::string dueDateName(QDate day) {
    return "Due date, " + QLocale().toString(day, QLocale::LongFormat).toStdString();
}

TEST(ActionItemEditorPopoverTest, TheDayGridIsOneNamedNodeAndTellsEachDayChosenAsANewNode) {
    ScopedTimeZone zone("UTC");
    const ZonedCalendar calendar = ZonedCalendar::current();
    // 2024-03-09 16:00Z: the editor starts on the 10th.
    const Date now{1'710'000'000};
    QWidget anchor;
    anchor.resize(200, 40);
    anchor.show();
    auto* popover = new ActionItemEditorPopover(ActionItemEditorPopover::Editor::dueDate,
                                                extractedItem("A", "Book the room"), calendar, now, {}, &anchor);
    popover->popUp(&anchor);
    QApplication::processEvents();
    auto* grid = popover->calendarWidget()->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->hasFocus());

    // One focused node: the grid, named with the day, and no nameless
    // cells under it beside it.
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(popover);
    EXPECT_EQ(focusedNodes(dialog),
              std::vector<std::string>{focusedNode(QString::fromStdString(dueDateName(QDate(2024, 3, 10))),
                                                   QAccessible::Table)});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(grid)->childCount(), 0);

    // Columns: the key pressed in the grid, the day it chooses.
    struct Step {
        Qt::Key key;
        QDate day;
    };
    const Step steps[] = {
        {Qt::Key_Right, QDate(2024, 3, 11)},
        {Qt::Key_Down, QDate(2024, 3, 18)},
        {Qt::Key_Left, QDate(2024, 3, 17)},
    };
    QAccessible::Id before = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(grid));
    for (const Step& step : steps) {
        SCOPED_TRACE(dueDateName(step.day));
        QTest::keyClick(grid, step.key);
        ASSERT_EQ(popover->calendarWidget()->selectedDate(), step.day);
        const QAccessible::Id now = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(grid));
        EXPECT_NE(now, before);
        EXPECT_EQ(focusedNodes(dialog),
                  std::vector<std::string>{
                      focusedNode(QString::fromStdString(dueDateName(step.day)), QAccessible::Table)});
        before = now;
    }
    popover->close();
}

} // namespace
} // namespace mirvak::test
