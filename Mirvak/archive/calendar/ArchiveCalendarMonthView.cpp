/*
 * Shows a month as seven columns of day cells in a scroll area, under a row of weekday names. New
 * inputs rebuild the day groups, derive the cell height and the entries per cell from the
 * viewport, then fill and place the cells. A resize of the viewport joins that path later, at the
 * filling or just at the placing. Scrolling to the week in focus is kept as a pending request,
 * because the viewport's size and the scroll range may settle only after the inputs were set.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarMonthView.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/archive/calendar/ArchiveCalendarDayCell.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace mirvak {

// The grid's lines: the separator at half opacity, showing between cells.
class ArchiveCalendarMonthView::Grid : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The base colour goes down first, as the faded separator is translucent and has to blend with
    // it. The whole area is filled; the cells, being children, paint over it and leave just the
    // gaps visible.
    void paintEvent(QPaintEvent*) override {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        QPainter painter(this);
        painter.fillRect(rect(), look.controlBackground);
        painter.fillRect(rect(), ArchiveCalendarLook::faded(look.separator, 0.5));
    }
};

ArchiveCalendarMonthView::ArchiveCalendarMonthView(QWidget* parent) : QWidget(parent) {
    setObjectName("archiveCalendarMonthView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    weekdayRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(weekdayRow_);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(0);
    column->addWidget(weekdayRow_);
    column->addWidget(ArchiveCalendarLook::divider(this));
    scroll_ = ScrollPane().named("archiveCalendarMonthScroll").contentKeepsItsSize().make(this);
    grid_ = new Grid(scroll_);
    scroll_->setWidget(grid_);
    scroll_->viewport()->installEventFilter(this);
    // The scroll bar learns of a resized grid later than the grid itself, so each range change
    // gives an unfinished reveal another try.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { revealFocusedWeek(); });
    column->addWidget(scroll_, 1);
}

ArchiveCalendarMonthView::~ArchiveCalendarMonthView() = default;

// The order matters: the row count needs the new groups, the cell height needs the row count, the
// number of visible entries needs the height, and makeCells uses them all.
void ArchiveCalendarMonthView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    revealPending_ = true;
    groups_ = ArchiveCalendarLayout::monthGroups(inputs_.rows(), inputs_.selectedDate,
                                                 inputs_.calendar);
    const std::vector<std::string> symbols = ArchiveCalendarLayout::weekdaySymbols(inputs_.calendar);
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
    auto* row = static_cast<QHBoxLayout*>(weekdayRow_->layout());
    while (weekdays_.size() < symbols.size()) {
        auto* label = new QLabel(weekdayRow_);
        label->setAlignment(Qt::AlignCenter);
        row->addWidget(label, 1);
        weekdays_.push_back(label);
    }
    while (weekdays_.size() > symbols.size()) {
        // Deleting a label also takes it out of the row's layout, so no separate removal is
        // needed.
        delete weekdays_.back();
        weekdays_.pop_back();
    }
    for (std::size_t index = 0; index < symbols.size(); ++index) {
        QLabel* label = weekdays_[index];
        label->setText(QString::fromStdString(symbols[index]));
        label->setFont(look.captionSemibold);
        setTextColor(label, ColorRole::secondaryText);
    }
    const int rows = ArchiveCalendarRules::monthRows(groups_.size());
    cellHeight_ = ArchiveCalendarRules::monthCellHeight(scroll_->viewport()->height(), rows);
    maxVisible_ = ArchiveCalendarRules::maxVisibleEntries(cellHeight_);
    makeCells();
}

void ArchiveCalendarMonthView::makeCells() {
    // Cells are kept from month to month: only their texts change. Cells
    // beyond this month's grid go once the click that led here is over.
    while (cells_.size() > groups_.size()) {
        // Hidden at once because the deletion waits for the event loop, and until then the cell
        // would still show on the grid.
        cells_.back()->hide();
        cells_.back()->deleteLater();
        cells_.pop_back();
    }
    while (cells_.size() < groups_.size()) {
        cells_.push_back(new ArchiveCalendarDayCell(grid_));
    }
    // Taken once for the whole pass, so that the cells agree on which day is today even if
    // midnight falls in between.
    const Date today = inputs_.now ? inputs_.now() : Date::now();
    for (std::size_t index = 0; index < groups_.size(); ++index) {
        const ArchiveDayGroup& group = groups_[index];
        ArchiveCalendarDayCell::Inputs cell;
        cell.date = group.day;
        cell.selectedDate = inputs_.selectedDate;
        cell.entries = group.entries;
        cell.maxVisibleEntries = maxVisible_;
        // The cell is given the address of this view's own calendar, not a copy. The next
        // setInputs replaces the calendar at that same address before the cells are filled again.
        cell.calendar = &inputs_.calendar;
        cell.showDay = inputs_.showDay;
        cell.open = inputs_.open;
        cell.environment = inputs_.environment;
        cell.today = today;
        cells_[index]->setInputs(std::move(cell));
    }
    // Geometry comes before showing, so a new cell does not appear at its default place first.
    place();
    for (ArchiveCalendarDayCell* cell : cells_) {
        cell->show();
    }
}

// Rounds both edges of a cell instead of its width, so fractions do not add up across the row and
// the gap stays 1. At a width of 700 a column is 694 / 7 = 99.14 wide: column 0 spans 0 to 99,
// column 1 spans 100 to 199, and column 6 ends at exactly 700.
void ArchiveCalendarMonthView::place() {
    const int rows = ArchiveCalendarRules::monthRows(groups_.size());
    const double width = scroll_->viewport()->width();
    // The 6 is the gaps between seven columns; the lower bound keeps a viewport narrower than that
    // from giving a negative width.
    const double columnWidth = std::max(0.0, (width - 6) / 7);
    // Five rows of 110 with four gaps give 554. Rounding up keeps a fractional last row from being
    // cut off.
    grid_->resize(static_cast<int>(width), static_cast<int>(std::ceil(rows * cellHeight_ + (rows - 1))));
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        const int column = static_cast<int>(index % 7);
        const int row = static_cast<int>(index / 7);
        const int left = static_cast<int>(std::round(column * (columnWidth + 1)));
        const int right = static_cast<int>(std::round(column * (columnWidth + 1) + columnWidth));
        const int top = static_cast<int>(std::round(row * (cellHeight_ + 1)));
        const int bottom = static_cast<int>(std::round(row * (cellHeight_ + 1) + cellHeight_));
        cells_[index]->setGeometry(left, top, right - left, bottom - top);
    }
    revealFocusedWeek();
}

void ArchiveCalendarMonthView::revealFocusedWeek() {
    // Where the rows are too tall for the area the grid scrolls, and a
    // month opened at its top would hide a later week, today's among them.
    // Until the area is on screen its height is not the one laid out (a
    // few pixels before the first layout, when a week would seem not to
    // fit at all): the reveal waits for the area to be shown.
    if (!revealPending_ || !scroll_->viewport()->isVisible() || scroll_->viewport()->height() <= 0 ||
        groups_.empty()) {
        return;
    }
    const Date today = inputs_.now ? inputs_.now() : Date::now();
    std::optional<std::size_t> focused;
    for (std::size_t index = 0; index < groups_.size(); ++index) {
        // Today wins wherever it stands, even after the selected date was found, which is why the
        // loop runs on. With neither in the grid, the first row is used.
        if (inputs_.calendar.isSameDay(groups_[index].day, today)) {
            focused = index;
        } else if (!focused && inputs_.calendar.isSameDay(groups_[index].day, inputs_.selectedDate)) {
            focused = index;
        }
    }
    const int row = focused ? static_cast<int>(*focused / 7) : 0;
    const int top = static_cast<int>(std::round(row * (cellHeight_ + 1)));
    const int height = static_cast<int>(std::round(cellHeight_));
    // Aims at the middle of the row with half its height as margin. The extra 1 makes up for the
    // integer division of an odd height: 111 gives 55, and 55 + 56 covers it all.
    scroll_->ensureVisible(0, top + height / 2, 0, height / 2 + 1);
    // The scroll range follows the grid's new size only once laid out:
    // until the week is in view, the next range change tries again.
    const int shownTop = scroll_->verticalScrollBar()->value();
    const int room = scroll_->viewport()->height();
    // A row as tall as the area can't be brought fully into view, so one try is enough. Otherwise,
    // with row 4 at top 444, height 110 and a room of 400, the scroll value has to reach 154;
    // while the range still ends below that, the request stays pending.
    if (height >= room || (top >= shownTop && top + height <= shownTop + room)) {
        revealPending_ = false;
    }
}

bool ArchiveCalendarMonthView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        const int rows = ArchiveCalendarRules::monthRows(groups_.size());
        cellHeight_ = ArchiveCalendarRules::monthCellHeight(scroll_->viewport()->height(), rows);
        const int visible = ArchiveCalendarRules::maxVisibleEntries(cellHeight_);
        // The cells need new inputs only when the number of entries they show changes; otherwise
        // moving them is enough.
        if (visible != maxVisible_) {
            maxVisible_ = visible;
            makeCells();
        } else {
            place();
        }
    } else if (watched == scroll_->viewport() && event->type() == QEvent::Show) {
        revealFocusedWeek();
    }
    // The viewport's events are watched, not consumed: they go on to the viewport's own handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace mirvak
