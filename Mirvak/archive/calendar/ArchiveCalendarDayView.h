#pragma once

#include "Mirvak/archive/calendar/ArchiveCalendarInputs.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace mirvak {

class ArchiveCalendarEventButton;

// The day period of the archive calendar: a header with the day's number
// of recordings and the zone, then the day as an hour grid that scrolls
// both ways, every recording a block at its time and overlapping ones side
// by side (each column at least 150 points, so a crowded day scrolls
// sideways rather than squeezing its blocks). A day without recordings
// says so below the 08:00 line.
//
// The layout is made afresh whenever the rows, the date or the calendar
// are given; the grid follows the width. When another day is shown the
// grid scrolls once, after layout, to an hour above the topmost block (or
// to 08:00); new rows for the same day never scroll it. GUI thread only.
class ArchiveCalendarDayView : public QWidget {
    Q_OBJECT

public:
    using Inputs = ArchiveCalendarInputs;

    explicit ArchiveCalendarDayView(QWidget* parent = nullptr);
    ~ArchiveCalendarDayView() override;

    void setInputs(Inputs inputs);

    const ArchiveCalendarLayout::Day& day() const { return day_; }
    QLabel* countLabel() const { return count_; }
    QLabel* zoneLabel() const { return zone_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* grid() const;
    QLabel* emptyLabel() const { return empty_; }
    const std::vector<ArchiveCalendarEventButton*>& blocks() const { return blocks_; }
    // The content's width for the scroll area's width now.
    double contentWidth() const;
    // The hour row the last initial scroll went to, if any.
    std::optional<std::size_t> scrolledHour() const { return scrolledHour_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Grid;
    void place();
    void scrollToFirstBlock();

    Inputs inputs_;
    ArchiveCalendarLayout::Day day_;
    QLabel* count_ = nullptr;
    QLabel* zone_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    Grid* grid_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<ArchiveCalendarEventButton*> blocks_;
    std::optional<double> scrollKey_;
    std::optional<std::size_t> scrolledHour_;
};

} // namespace mirvak
