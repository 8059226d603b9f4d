/*
 * Draws a run of days as small squares, seven to a column, and turns a press on one into a call
 * with that day. The constructor works out once, from the days it takes over, how many squares
 * stay empty before the first day and which total counts as full colour. cellRect turns an index
 * into a place and dayAt searches those same rectangles, so painting, clicks and tooltips agree on
 * where a day lies. A press does not move the outline by itself; that waits for a call to
 * setSelected.
 */
#include "Mirvak/explore-views/ExploreRhythmDayGrid.h"

#include "Mirvak/explore-views/ExploreRhythmTint.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace mirvak {

ExploreRhythmDayGrid::ExploreRhythmDayGrid(const Theme& theme, std::vector<ExploreRhythm::Day> year,
                                           ZonedCalendar calendar, std::optional<Date> selected,
                                           std::function<void(Date)> pick, QWidget* parent)
    : QWidget(parent), theme_(theme), year_(std::move(year)), calendar_(std::move(calendar)), selected_(selected),
      pick_(std::move(pick)) {
    setObjectName("rhythmDayGrid");
    // The parameters have been moved from by now, so both calls read the members.
    lead_ = ExploreRhythmRules::gridLead(year_, calendar_);
    maximum_ = ExploreRhythmRules::gridMaximum(year_);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ExploreRhythmDayGrid::setSelected(std::optional<Date> selected) {
    selected_ = selected;
    update();
}

// Empty lead squares count as positions: with a lead of 2, index 7 is position 9, so column 1 and
// row 2, at x 15 and y 30.
QRect ExploreRhythmDayGrid::cellRect(std::size_t index) const {
    const auto position = static_cast<int>(index) + lead_;
    return {(position / 7) * (cell + spacing), (position % 7) * (cell + spacing), cell, cell};
}

const ExploreRhythm::Day* ExploreRhythmDayGrid::dayAt(QPoint point) const {
    for (std::size_t at = 0; at < year_.size(); ++at) {
        if (cellRect(at).contains(point)) {
            // Points into year_, so it is good only as long as the grid lives.
            return &year_[at];
        }
    }
    return nullptr;
}

QSize ExploreRhythmDayGrid::sizeHint() const {
    const int cells = static_cast<int>(year_.size()) + lead_;
    // Rounds up to whole weeks: 365 days after a lead of 2 make 367 cells and 53 columns, 792 wide
    // without the last gap. An empty year still gets one column.
    const int columns = std::max(1, (cells + 6) / 7);
    return {columns * (cell + spacing) - spacing, 7 * (cell + spacing) - spacing};
}

void ExploreRhythmDayGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t at = 0; at < year_.size(); ++at) {
        const ExploreRhythm::Day& day = year_[at];
        const std::optional<double> opacity = ExploreRhythmRules::dayOpacity(day.seconds(), maximum_);
        const QColor fill = opacity ? exploreRhythmColor(theme_, ExploreRhythmRules::Tint::accent, *opacity)
                                    : exploreRhythmColor(theme_, ExploreRhythmRules::Tint::secondary,
                                                         ExploreRhythmRules::emptyOpacity);
        QPainterPath path;
        path.addRoundedRect(QRectF(cellRect(at)), 2.5, 2.5);
        painter.fillPath(path, fill);
        if (ExploreRhythmRules::isSelected(day.day, selected_, calendar_)) {
            QPainterPath inner;
            // Insetting by half the 1.5 pen keeps the whole stroke inside the square.
            inner.addRoundedRect(QRectF(cellRect(at)).adjusted(0.75, 0.75, -0.75, -0.75), 1.75, 1.75);
            painter.setPen(QPen(roleColor(theme_, ColorRole::primaryText), 1.5));
            painter.drawPath(inner);
        }
    }
}

void ExploreRhythmDayGrid::mousePressEvent(QMouseEvent* event) {
    if (const ExploreRhythm::Day* day = dayAt(event->position().toPoint()); day && pick_) {
        pick_(day->day);
        return;
    }
    QWidget::mousePressEvent(event);
}

bool ExploreRhythmDayGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const ExploreRhythm::Day* day = dayAt(help->pos())) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(ExploreRhythmRules::dayHelp(*day, calendar_)),
                               this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace mirvak
