#pragma once

#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace mirvak {

class ArchiveCalendarEventButton;

// One day of the week view: its hour rules with small labels in a 48-point
// gutter, a divider down its trailing edge, its recordings as compact
// blocks in slots beside the gutter, and "No recordings" below the 08:00
// line when it has none. It draws the layout it is given and computes
// nothing but positions. GUI thread only.
class ArchiveCalendarWeekColumn : public QWidget {
    Q_OBJECT

public:
    using Open = std::function<void(const ArchiveEntry&)>;

    ArchiveCalendarWeekColumn(const ArchiveCalendarLayout::Day& day, const ZonedCalendar& calendar, double width,
                              double pointsPerHour, Open open, const MeetingContextMenu::Environment& environment,
                              double gutter, QWidget* parent = nullptr);

    const ArchiveCalendarLayout::Day& day() const { return day_; }
    const std::vector<ArchiveCalendarEventButton*>& blocks() const { return blocks_; }
    QLabel* emptyLabel() const { return empty_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ArchiveCalendarLayout::Day day_;
    ZonedCalendar calendar_;
    double pointsPerHour_;
    double gutter_;
    std::vector<ArchiveCalendarEventButton*> blocks_;
    QLabel* empty_ = nullptr;
};

} // namespace mirvak
