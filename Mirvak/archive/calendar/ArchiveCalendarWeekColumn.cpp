/*
 * Shows one day of the week as a fixed-size widget. The constructor does the layout once: it sizes
 * the widget from the day's height, makes a child button per event and, for a day without events,
 * a label instead. Painting adds the hour rules and the trailing divider beneath those children.
 * The column keeps its own copies of the day and calendar, and a change of width or data is met by
 * building a new column.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarWeekColumn.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/archive/calendar/ArchiveCalendarEventButton.h"
#include "Mirvak/archive/calendar/ArchiveCalendarHourRule.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/archive/ArchiveEntryPresentation.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace mirvak {

ArchiveCalendarWeekColumn::ArchiveCalendarWeekColumn(const ArchiveCalendarLayout::Day& day,
                                                     const ZonedCalendar& calendar, double width,
                                                     double pointsPerHour, Open open,
                                                     const MeetingContextMenu::Environment& environment,
                                                     double gutter, QWidget* parent)
    : QWidget(parent), day_(day), calendar_(calendar), pointsPerHour_(pointsPerHour), gutter_(gutter) {
    setObjectName("archiveCalendarWeekColumn");
    resize(static_cast<int>(std::round(width)), static_cast<int>(std::ceil(day_.height)));
    setAccessibleName(QString::fromStdString(ArchiveEntryPresentation::format(
        day_.interval.first, ArchiveEntryPresentation::DateForm::completeDate, calendar_.localeName(),
        calendar_.timeZoneID())));
    for (const ArchiveCalendarLayout::Event& event : day_.events) {
        auto* block = new ArchiveCalendarEventButton(event, true, open, environment, calendar_, this);
        // The frame is worked out from the unrounded width and gutter, then rounded to whole
        // pixels for the child widget.
        const auto frame = ArchiveCalendarRules::weekBlockFrame(event, width, gutter_);
        block->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
        blocks_.push_back(block);
    }
    if (day_.events.empty()) {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        empty_ = new QLabel("No recordings", this);
        empty_->setFont(look.caption);
        setTextColor(empty_, ColorRole::secondaryText);
        // The label sits 16 points below the eighth hour: at a scale of 50 points per hour that is
        // 8 * 50 + 16 = 416. A column narrower than the gutter plus 8 gets a width of 0 instead of
        // a negative one.
        empty_->setGeometry(static_cast<int>(gutter_),
                            static_cast<int>(ArchiveCalendarLayout::sanitizedPointsPerHour(pointsPerHour_) * 8 + 16),
                            std::max(0, static_cast<int>(width - gutter_ - 8)), empty_->sizeHint().height());
    }
}

void ArchiveCalendarWeekColumn::paintEvent(QPaintEvent*) {
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
    QPainter painter(this);
    const bool change = ArchiveCalendarRules::hasTimeChange(day_);
    double y = 0;
    for (std::size_t index = 0; index < day_.hourStarts.size(); ++index) {
        // Only the drawn position is rounded, while y keeps its fraction, so rounding errors do
        // not add up down the day. With rows of 50.4 the rules fall at 0, 50, 101 and 151; summing
        // rounded heights would put the last at 150.
        ArchiveCalendarHourRule{day_.hourStarts[index], change}.paint(painter, 0, width(), std::round(y), calendar_,
                                                                      look, ArchiveCalendarHourRule::weekStyle);
        y += ArchiveCalendarRules::hourRowHeight(day_, index, pointsPerHour_);
    }
    // Painted after the rules, which span the full width, so the divider stays unbroken where they
    // meet.
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), ArchiveCalendarLook::faded(look.separator, 0.65));
}

} // namespace mirvak
