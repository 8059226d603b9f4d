#pragma once

#include "Mirvak/archive/calendar/ArchiveCalendarInputs.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;

namespace mirvak {

class ArchiveCalendarDayCell;

// The month period of the archive calendar: the weekday names from the
// calendar's first weekday, then the whole weeks that cover the selected
// date's month as day cells, 1 point apart so the gaps read as grid lines.
// The cells share the height (never below 110 points, the grid scrolls
// then) and show three rows each from 144 points, two below. The groups
// and cells are made afresh whenever rows, date or calendar are given, and
// when a resize changes how many rows a cell shows. GUI thread only.
class ArchiveCalendarMonthView : public QWidget {
    Q_OBJECT

public:
    using Inputs = ArchiveCalendarInputs;

    explicit ArchiveCalendarMonthView(QWidget* parent = nullptr);
    ~ArchiveCalendarMonthView() override;

    void setInputs(Inputs inputs);

    const std::vector<ArchiveDayGroup>& groups() const { return groups_; }
    const std::vector<QLabel*>& weekdayLabels() const { return weekdays_; }
    const std::vector<ArchiveCalendarDayCell*>& cells() const { return cells_; }
    QScrollArea* scrollArea() const { return scroll_; }
    double cellHeight() const { return cellHeight_; }
    int maxVisibleEntries() const { return maxVisible_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Grid;
    void makeCells();
    void place();
    void revealFocusedWeek();

    Inputs inputs_;
    std::vector<ArchiveDayGroup> groups_;
    QWidget* weekdayRow_ = nullptr;
    std::vector<QLabel*> weekdays_;
    QScrollArea* scroll_ = nullptr;
    Grid* grid_ = nullptr;
    std::vector<ArchiveCalendarDayCell*> cells_;
    double cellHeight_ = 110;
    int maxVisible_ = 2;
    // New inputs bring the week of today (else of the selected date) into
    // view once the grid has its size; a resize alone keeps the scroll.
    bool revealPending_ = false;
};

} // namespace mirvak
