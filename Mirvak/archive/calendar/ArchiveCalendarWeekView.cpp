/*
 * Builds the week as two nested scroll areas: the outer one moves headers and columns sideways
 * together, the inner one moves just the columns down. New inputs are laid out into days by
 * setInputs(), which then has rebuild() make the widgets and posts the scrolls that are due. A
 * resize of the outer viewport also leads to rebuild(), which replaces headers and columns when
 * the content width has changed and otherwise only sets geometry again. Days, headers and columns
 * are parallel lists, matched by index.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarWeekView.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/archive/calendar/ArchiveCalendarButton.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/archive/calendar/ArchiveCalendarWeekColumn.h"
#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace mirvak {

namespace {

// Space above and below the columns. It enters the columns' position, the grid's height and the
// vertical scroll target, which have to agree.
constexpr double verticalPadding = 14;

// A day's header: the weekday abbreviated over the day's number, in a
// tinted circle when the day is today or selected, ringed when today.
class DayHeader : public ArchiveCalendarButton {
public:
    // The texts are formatted once here because a header's day and state are fixed; a new
    // selection is shown by a new header.
    DayHeader(Date day, bool today, bool selected, const ZonedCalendar& calendar, QWidget* parent)
        : ArchiveCalendarButton(parent), today_(today), selected_(selected) {
        using Form = ArchiveEntryPresentation::DateForm;
        weekday_ = QString::fromStdString(
            ArchiveEntryPresentation::format(day, Form::weekdayAbbreviated, calendar.localeName(), calendar.timeZoneID()));
        number_ = QString::fromStdString(
            ArchiveEntryPresentation::format(day, Form::dayNumber, calendar.localeName(), calendar.timeZoneID()));
        setToolTip("Open day");
        setAccessibleValue(today ? "Today" : "");
        setAccessibleSelected(selected);
    }
    // Adds up the same steps paintEvent() draws: 8 above, the caption, a gap of 3, the circle of
    // 28 and 8 below. A caption 15 high gives 62. A change to either method needs the same change
    // in the other, or the number is cut off or off balance.
    int preferredHeight() const {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        return static_cast<int>(std::ceil(8 + QFontMetricsF(look.caption).height() + 3 + 28 + 8));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF caption(look.caption);
        double y = 8;
        painter.setFont(look.caption);
        painter.setPen(look.secondary);
        painter.drawText(QRectF(0, y, width(), caption.height()), Qt::AlignCenter, weekday_);
        y += caption.height() + 3;
        // Centred on the width: in a header 120 wide the circle runs from 46 to 74.
        const QRectF circle(width() / 2.0 - 14, y, 28, 28);
        if (today_ || selected_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ArchiveCalendarLook::faded(look.primary, 0.08));
            painter.drawEllipse(circle);
        }
        if (today_) {
            painter.setPen(QPen(look.primary, 1.5));
            painter.setBrush(Qt::NoBrush);
            // The pen is centred on the path, so insetting by half its width of 1.5 keeps the
            // ring's outer edge on the edge of the filled circle.
            painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        // Today and the selected day share the fill and the bold number; the ring alone tells them
        // apart.
        painter.setFont(today_ || selected_ ? look.calloutBold : look.callout);
        painter.setPen(look.primary);
        painter.drawText(circle, Qt::AlignCenter, number_);
    }

private:
    QString weekday_;
    QString number_;
    bool today_;
    bool selected_;
};

} // namespace

ArchiveCalendarWeekView::ArchiveCalendarWeekView(QWidget* parent) : QWidget(parent) {
    setObjectName("archiveCalendarWeekView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The whole period lies on the control background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* summary = new QWidget(this);
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(20, 10, 20, 10);
    count_ = new QLabel(summary);
    count_->setObjectName("archiveCalendarWeekCount");
    zone_ = new QLabel(summary);
    zone_->setObjectName("archiveCalendarWeekZone");
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(zone_);
    column->addWidget(summary);
    column->addWidget(ArchiveCalendarLook::divider(this));

    // The outer area has no vertical bar, since rebuild() gives its content the viewport's height.
    // The header row is a child of that content but not of the inner area, which is why it follows
    // sideways movement and ignores vertical movement.
    outer_ = ScrollPane().named("archiveCalendarWeekHorizontalScroll").contentKeepsItsSize().horizontalBar(Qt::ScrollBarAsNeeded).verticalBar(Qt::ScrollBarAlwaysOff).make(this);
    outer_->viewport()->setBackgroundRole(QPalette::Base);
    content_ = new QWidget(outer_);
    outer_->setWidget(content_);
    headerRow_ = new QWidget(content_);
    headerDivider_ = ArchiveCalendarLook::divider(content_);
    inner_ = ScrollPane().named("archiveCalendarWeekVerticalScroll").contentKeepsItsSize().make(content_);
    inner_->viewport()->setBackgroundRole(QPalette::Base);
    grid_ = new QWidget(inner_);
    inner_->setWidget(grid_);
    // The viewport is watched rather than this widget because its size is the one rebuild()
    // measures.
    outer_->viewport()->installEventFilter(this);
    column->addWidget(outer_, 1);
}

ArchiveCalendarWeekView::~ArchiveCalendarWeekView() = default;

double ArchiveCalendarWeekView::columnWidth(const ArchiveCalendarLayout::Day& day, double extra) {
    return ArchiveCalendarRules::weekColumnWidth(day, extra);
}

// The days must be laid out before rebuild(), which reads them, and the widgets must exist before
// the posted scrolls look at header positions.
void ArchiveCalendarWeekView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    const SharedArchiveEntries& rows = inputs_.rows();
    days_.clear();
    for (Date day : ArchiveCalendarLayout::weekDays(inputs_.selectedDate, inputs_.calendar)) {
        days_.push_back(ArchiveCalendarLayout::day(day, rows, inputs_.calendar, inputs_.pointsPerHour,
                                                   ArchiveCalendarRules::minimumEventHeight));
    }
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
    count_->setFont(look.callout);
    count_->setText(QString::fromStdString(ArchiveCalendarRules::recordingsText(ArchiveCalendarRules::distinctMeetings(days_))));
    zone_->setFont(look.caption);
    setTextColor(zone_, ColorRole::secondaryText);
    zone_->setText(QString::fromStdString(ArchiveCalendarRules::zoneText(inputs_.calendar)));
    // Marks the built columns as stale. Without it an unchanged width would make rebuild() keep
    // the old headers and blocks under the new summary.
    builtWidth_ = -1;
    rebuild();

    const auto selectedStart = inputs_.calendar.startOfDay(inputs_.selectedDate);
    // NaN stands for a day whose start cannot be computed. It equals nothing, itself included, so
    // the comparison below counts it as a change on each call; the posted scroll then matches no
    // day and moves nothing.
    const double selectedKey = selectedStart ? selectedStart->secondsSince1970 : NAN;
    if (!selectedKey_ || !(*selectedKey_ == selectedKey)) {
        selectedKey_ = selectedKey;
        // A zero timer runs once control is back in the event loop, when the sizes set by this
        // call are in place. With this as its context, the call is dropped if the view is
        // destroyed first.
        QTimer::singleShot(0, this, [this] { scrollToSelectedDay(); });
    }
    if (!days_.empty()) {
        // The start of the first day identifies the week, so selecting another day of the same
        // week leaves the vertical position alone.
        const double weekKey = days_.front().interval.first.secondsSince1970;
        if (!weekKey_ || *weekKey_ != weekKey) {
            weekKey_ = weekKey;
            QTimer::singleShot(0, this, [this] { scrollToFirstBlocks(); });
        }
    }
}

// Needs days_ and inputs_ to be current. The first part makes new headers and columns if the width
// differs from the built one; the second part sets the surrounding geometry on each call, so a
// change of height alone keeps the existing widgets and their state.
void ArchiveCalendarWeekView::rebuild() {
    const double available = outer_->viewport()->width();
    const double height = outer_->viewport()->height();
    const double extra = ArchiveCalendarRules::weekExtra(available, days_);
    const double width = ArchiveCalendarRules::weekContentWidth(available, days_);
    const bool sameColumns = builtWidth_ == width;
    builtWidth_ = width;

    // A header or block may be the one whose click led here: it goes once
    // the click is over.
    if (!sameColumns) {
        // Deferred deletion leaves the old widgets alive for a while, so they are hidden at once
        // to keep them from showing among the new ones. Clearing the lists keeps later code from
        // reaching them.
        for (QWidget* header : headers_) {
            header->hide();
            header->deleteLater();
        }
        for (QWidget* column : columns_) {
            column->hide();
            column->deleteLater();
        }
        headers_.clear();
        columns_.clear();
        // The clock is read once for the whole row, so all headers are compared with the same
        // moment.
        const Date today = inputs_.now ? inputs_.now() : Date::now();
        double x = 0;
        int headerHeight = 0;
        for (const ArchiveCalendarLayout::Day& day : days_) {
            const double columnWide = columnWidth(day, extra);
            const Date start = day.interval.first;
            auto* header = new DayHeader(start, inputs_.calendar.isSameDay(start, today),
                                         inputs_.calendar.isSameDay(start, inputs_.selectedDate), inputs_.calendar,
                                         headerRow_);
            header->setAccessibleName(QString::fromStdString(
                ArchiveCalendarRules::dayHeaderAccessibleLabel(start, day.events.size(), inputs_.calendar)));
            headerHeight = header->preferredHeight();
            // The width is the difference of two rounded edges, so neighbouring headers meet
            // without a gap or overlap. Columns of 100.4 have edges at 0, 100, 201 and 301, and
            // thus widths of 100, 101 and 100.
            header->setGeometry(static_cast<int>(std::round(x)), 0,
                                static_cast<int>(std::round(x + columnWide) - std::round(x)), headerHeight);
            // The day's start is captured by value because the loop variable refers into days_,
            // which the next setInputs() clears.
            connect(header, &QAbstractButton::clicked, this, [this, start] {
                if (inputs_.showDay) {
                    inputs_.showDay(start);
                }
            });
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            header->show();
            headers_.push_back(header);
            auto* column = new ArchiveCalendarWeekColumn(day, inputs_.calendar, columnWide, inputs_.pointsPerHour,
                                                         inputs_.open, inputs_.environment, gutter, grid_);
            column->move(static_cast<int>(std::round(x)), static_cast<int>(verticalPadding));
            column->show();
            columns_.push_back(column);
            x += columnWide;
        }
        headerRow_->setGeometry(0, 0, static_cast<int>(std::ceil(width)), headerHeight);
    }
    // Read back from the widget, since a call that kept the columns has not computed a header
    // height.
    const int headerHeight = headerRow_->height();
    content_->resize(static_cast<int>(std::ceil(width)), static_cast<int>(height));
    headerDivider_->setGeometry(0, headerHeight, static_cast<int>(std::ceil(width)), 1);
    // The inner area is as wide as the whole week, leaving sideways scrolling to the outer one. A
    // viewport of 40 under a header of 62 would give a height of -23, hence the lower bound of 0.
    inner_->setGeometry(0, headerHeight + 1, static_cast<int>(std::ceil(width)),
                        std::max(0, static_cast<int>(height) - headerHeight - 1));
    const auto tallest = ArchiveCalendarRules::tallestDay(days_);
    // Days can differ in height, so the grid follows the tallest: 1200 gives 1200 + 2 * 14 = 1228.
    // With no days just the padding remains.
    const double gridHeight = tallest ? days_[*tallest].height : 0;
    grid_->resize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(gridHeight + 2 * verticalPadding)));
}

// Puts the middle of the header in the middle of the viewport: a header centred at 650 in a
// viewport 500 wide gives 400. The scroll bar clamps values beyond its range, so the first and
// last days stop at the edge. The timer runs this later, so it uses the key and headers of that
// moment.
void ArchiveCalendarWeekView::scrollToSelectedDay() {
    for (std::size_t index = 0; index < days_.size() && index < headers_.size(); ++index) {
        if (selectedKey_ && days_[index].interval.first.secondsSince1970 == *selectedKey_) {
            const QRect header = headers_[index]->geometry();
            outer_->horizontalScrollBar()->setValue(header.center().x() - outer_->viewport()->width() / 2);
            return;
        }
    }
}

void ArchiveCalendarWeekView::scrollToFirstBlocks() {
    // Without a target the position stays, and scrolledHour_ keeps its earlier value.
    const auto target = ArchiveCalendarRules::weekScrollTarget(days_, inputs_.pointsPerHour);
    if (!target) {
        return;
    }
    scrolledHour_ = target;
    // The padding is added because the columns start below it: hour 7 at a scale of 50 gives 14 +
    // 350 = 364.
    inner_->verticalScrollBar()->setValue(static_cast<int>(
        std::round(verticalPadding + double(*target) * ArchiveCalendarLayout::sanitizedPointsPerHour(inputs_.pointsPerHour))));
}

// Qt delivers the resize event after the viewport has its new size, so rebuild() can measure it
// here. The event is passed on, as the scroll area still needs it.
bool ArchiveCalendarWeekView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == outer_->viewport() && event->type() == QEvent::Resize) {
        rebuild();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirvak
