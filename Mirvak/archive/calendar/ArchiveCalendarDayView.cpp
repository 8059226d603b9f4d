/*
 * Shows one day as a scrolling column of hour rules with a block for each event. `setInputs`
 * computes the day's layout, replaces the blocks, places them and, when the day is a different
 * one, scrolls to the hour chosen for it. Drawing, placement and scrolling all start from the same
 * top padding and read the same `day_`, so rules, blocks and scroll position stay in line. A
 * resize of the viewport runs the placement again without rebuilding the blocks.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarDayView.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/archive/calendar/ArchiveCalendarEventButton.h"
#include "Mirvak/archive/calendar/ArchiveCalendarHourRule.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace mirvak {

namespace {

// Free space above the first rule and below the last row. Layout positions do not contain it, so
// it is added wherever they are turned into grid positions.
constexpr double verticalPadding = 14;
constexpr int labelAllowance = 10;

} // namespace

// The hour rules, drawn; the blocks and the empty-day label are its
// children.
class ArchiveCalendarDayView::Grid : public QWidget {
public:
    explicit Grid(ArchiveCalendarDayView& view, QWidget* parent) : QWidget(parent), view_(view) {
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        QPainter painter(this);
        painter.fillRect(rect(), look.controlBackground);
        const auto& day = view_.day_;
        const bool change = ArchiveCalendarRules::hasTimeChange(day);
        double y = verticalPadding;
        for (std::size_t index = 0; index < day.hourStarts.size(); ++index) {
            ArchiveCalendarHourRule{day.hourStarts[index], change}.paint(
                painter, 0, width(), std::round(y), view_.inputs_.calendar, look, ArchiveCalendarHourRule::dayStyle);
            y += ArchiveCalendarRules::hourRowHeight(day, index, view_.inputs_.pointsPerHour);
        }
    }

private:
    ArchiveCalendarDayView& view_;
};

ArchiveCalendarDayView::ArchiveCalendarDayView(QWidget* parent) : QWidget(parent) {
    setObjectName("archiveCalendarDayView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The whole period lies on the control background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 10, 20, 10);
    count_ = new QLabel(header);
    count_->setObjectName("archiveCalendarDayCount");
    zone_ = new QLabel(header);
    zone_->setObjectName("archiveCalendarDayZone");
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(zone_);
    column->addWidget(header);
    column->addWidget(ArchiveCalendarLook::divider(this));
    scroll_ = ScrollPane().named("archiveCalendarDayScroll").contentKeepsItsSize().horizontalBar(Qt::ScrollBarAsNeeded).make(this);
    scroll_->viewport()->setBackgroundRole(QPalette::Base);
    grid_ = new Grid(*this, scroll_);
    scroll_->setWidget(grid_);
    // The blocks are placed by hand from the viewport's width, so no Qt layout would move them on
    // a resize; the filter is what notices it.
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);
    // A child of the grid, so it scrolls along with the hours.
    empty_ = new QLabel("No recordings on this day", grid_);
    empty_->setObjectName("archiveCalendarDayEmpty");
    empty_->hide();
}

ArchiveCalendarDayView::~ArchiveCalendarDayView() = default;

QWidget* ArchiveCalendarDayView::grid() const { return grid_; }

// The day's layout is computed first because the count, the blocks, the empty label and the
// placement all read it.
void ArchiveCalendarDayView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    day_ = ArchiveCalendarLayout::day(inputs_.selectedDate, inputs_.rows(), inputs_.calendar, inputs_.pointsPerHour,
                                      ArchiveCalendarRules::minimumEventHeight);

    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
    count_->setFont(look.callout);
    count_->setText(QString::fromStdString(
        ArchiveCalendarRules::recordingsText(static_cast<std::int64_t>(day_.events.size()))));
    zone_->setFont(look.caption);
    setTextColor(zone_, ColorRole::secondaryText);
    zone_->setText(QString::fromStdString(ArchiveCalendarRules::zoneText(inputs_.calendar)));

    // A block may be the one whose click led here: it goes once the click
    // is over.
    for (ArchiveCalendarEventButton* block : blocks_) {
        block->hide();
        block->deleteLater();
    }
    // The old blocks still exist until the event loop deletes them, but they must leave the list
    // now: `place` pairs blocks with the day's events by index.
    blocks_.clear();
    for (const ArchiveCalendarLayout::Event& event : day_.events) {
        auto* block = new ArchiveCalendarEventButton(event, false, inputs_.open, inputs_.environment,
                                                     inputs_.calendar, grid_);
        // A child added to a parent that is already visible stays hidden until it is shown.
        block->show();
        blocks_.push_back(block);
    }
    empty_->setFont(look.callout);
    setThemedStyleSheet(empty_, [empty = empty_](const Theme&) {
        const QPalette around = surroundingPalette(empty);
        return QString("QLabel { color: %1; background: %2; border-radius: 10px; padding: 16px; }")
            .arg(roleColor(around, ColorRole::secondaryText).name(QColor::HexArgb),
                 ArchiveCalendarLook::faded(around.color(QPalette::Window), 0.92).name(QColor::HexArgb));
    });
    empty_->setVisible(day_.events.empty());
    // Sized after the font and the style sheet are set, since the sheet's padding counts towards
    // the size.
    empty_->adjustSize();
    place();

    const double key = day_.interval.first.secondsSince1970;
    // The start of the day identifies it. New inputs for the same day, such as a changed
    // recording, leave the scroll position as the user set it.
    if (!scrollKey_ || *scrollKey_ != key) {
        scrollKey_ = key;
        // Put off to the event loop, so that pending layout work can settle before the scroll bars
        // are set. The call reads `day_` when it runs, so after two quick changes it goes by the
        // later day.
        QTimer::singleShot(0, this, [this] { scrollToFirstBlock(); });
    }
}

double ArchiveCalendarDayView::contentWidth() const {
    // Derived from the viewport and the day's events, so it has to be asked again after either
    // changes.
    return ArchiveCalendarRules::dayContentWidth(scroll_->viewport()->width(), inputs_.timeGutter, day_);
}

// Sizes the grid and puts each block in its place. Needs `blocks_` and `day_.events` in step,
// block i belonging to event i, and may be repeated at will.
void ArchiveCalendarDayView::place() {
    const double width = contentWidth();
    grid_->resize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(day_.height + 2 * verticalPadding)));
    for (std::size_t index = 0; index < blocks_.size(); ++index) {
        const auto frame = ArchiveCalendarRules::dayBlockFrame(day_.events[index], width, inputs_.timeGutter);
        blocks_[index]->setGeometry(QRectF(frame.x, frame.y + verticalPadding, frame.width, frame.height).toRect());
    }
    // Eight hours down and just right of the time gutter. If the hour height is 50 and the gutter
    // 60, the label lands at x = 76 and y = 14 + 400 + 16 = 430.
    empty_->move(static_cast<int>(inputs_.timeGutter + 16),
                 static_cast<int>(verticalPadding + ArchiveCalendarLayout::sanitizedPointsPerHour(inputs_.pointsPerHour) * 8 + 16));
    grid_->update();
}

void ArchiveCalendarDayView::scrollToFirstBlock() {
    const auto target = ArchiveCalendarRules::dayScrollTarget(day_, inputs_.pointsPerHour);
    // Without an hour to go to, the scroll bars stay where they are.
    if (!target) {
        return;
    }
    scrolledHour_ = target;
    double top = verticalPadding;
    // Adds up the rows above the target exactly as the grid does when drawing. For target 2 and
    // rows of 50 the line is at 114, and the view scrolls to 104.
    for (std::size_t index = 0; index < *target; ++index) {
        top += ArchiveCalendarRules::hourRowHeight(day_, index, inputs_.pointsPerHour);
    }
    // The hour's label is centred on its line: a few points above the row
    // keep it whole.
    scroll_->horizontalScrollBar()->setValue(0);
    scroll_->verticalScrollBar()->setValue(std::max(0, static_cast<int>(std::round(top)) - labelAllowance));
}

bool ArchiveCalendarDayView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        // Placement is all that is done here: the event is passed on and not swallowed, so the
        // viewport still handles its own resize.
        place();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirvak
