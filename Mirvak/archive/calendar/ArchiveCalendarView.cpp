/*
 * Keeps a header and one period view in step with the period and date held in the bindings. The
 * buttons, the period picker and a day chosen inside a view write to the bindings and then call
 * redraw, which reads them back, refreshes the header, replaces the view if the period changed and
 * hands it fresh inputs. A context without bindings falls back to the view's own. A palette or
 * font change also ends in redraw, while a resize just checks again whether the header fits in one
 * row.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarView.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/archive/calendar/ArchiveCalendarDayView.h"
#include "Mirvak/archive/calendar/ArchiveCalendarInputs.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"
#include "Mirvak/archive/calendar/ArchiveCalendarMonthView.h"
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/archive/calendar/ArchiveCalendarWeekView.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

constexpr int pickerWidth = 198;

QToolButton* stepButton(const char* symbol, const char* fallback, QWidget* parent) {
    auto* button = new QToolButton(parent);
    const QIcon icon = SymbolIcon::icon(symbol);
    // Qt draws the text of a tool button that has no icon even in the icon-only style set below,
    // so the fallback shows when the symbol can't be found.
    if (icon.isNull()) {
        button->setText(fallback);
    } else {
        button->setIcon(icon);
    }
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(false);
    return button;
}

} // namespace

// The calendar function has to be callable already here, since the closing redraw calls it. Both
// it and the clock are kept as functions and asked again when needed, so a changed calendar takes
// effect with the next redraw.
ArchiveCalendarView::ArchiveCalendarView(QWidget* parent, std::function<ZonedCalendar()> calendar,
                                         std::function<Date()> now)
    : ArchivePresentation(parent), calendar_(std::move(calendar)), now_(std::move(now)) {
    setObjectName("archiveCalendarView");
    // Has to be set before redraw, because period() and selectedDate() follow this pointer without
    // a test.
    context_.bindings = &ownBindings_;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(this);
    headerLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, header_);
    headerLayout_->setContentsMargins(20, 20, 20, 20);
    headerLayout_->setSpacing(14);
    titleBlock_ = new QWidget(header_);
    titleBlock_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* titles = new QVBoxLayout(titleBlock_);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(3);
    title_ = new QLabel(titleBlock_);
    title_->setObjectName("archiveCalendarTitle");
    subtitle_ = new QLabel(titleBlock_);
    subtitle_->setObjectName("archiveCalendarSubtitle");
    titles->addWidget(title_);
    titles->addWidget(subtitle_);

    controls_ = new QWidget(header_);
    controls_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* controlRow = new QHBoxLayout(controls_);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(14);
    picker_ = new QWidget(controls_);
    picker_->setObjectName("archiveCalendarPeriodPicker");
    picker_->setAccessibleName("Calendar period");
    picker_->setFixedWidth(pickerWidth);
    auto* segments = new QHBoxLayout(picker_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    periods_ = new QButtonGroup(picker_);
    periods_->setExclusive(true);
    for (ArchiveCalendarPeriod period : allArchiveCalendarPeriods) {
        auto* segment = new QPushButton(QString::fromUtf8(archiveCalendarPeriodTitle(period).data(),
                                                          int(archiveCalendarPeriodTitle(period).size())),
                                        picker_);
        segment->setCheckable(true);
        CheckableButtonAccessible::install(segment);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The enum's value serves as the button's id; periodButton and the click handler below
        // cast between the two.
        periods_->addButton(segment, static_cast<int>(period));
        segments->addWidget(segment, 1);
    }
    // idClicked follows a click but not setChecked, so redraw can check the current segment
    // without ending up here again.
    connect(periods_, &QButtonGroup::idClicked, this,
            [this](int id) { choosePeriod(static_cast<ArchiveCalendarPeriod>(id)); });
    controlRow->addWidget(picker_);
    auto* steps = new QHBoxLayout;
    steps->setSpacing(6);
    previous_ = stepButton("chevron.left", "‹", controls_);
    today_ = new QPushButton("Today", controls_);
    today_->setAccessibleName("Today");
    today_->setToolTip("Today");
    next_ = stepButton("chevron.right", "›", controls_);
    connect(previous_, &QToolButton::clicked, this, [this] { move(-1); });
    connect(today_, &QPushButton::clicked, this, [this] { showToday(); });
    connect(next_, &QToolButton::clicked, this, [this] { move(1); });
    steps->addWidget(previous_);
    steps->addWidget(today_);
    steps->addWidget(next_);
    controlRow->addLayout(steps);

    headerLayout_->addWidget(titleBlock_);
    headerLayout_->addStretch(1);
    headerLayout_->addWidget(controls_);
    column->addWidget(header_);
    column->addWidget(ArchiveCalendarLook::divider(this));
    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    column->addWidget(content_, 1);
    // Comes last because redraw touches the labels, buttons and content layout made above. It also
    // creates the first period view, before a context has arrived.
    redraw();
}

ArchiveCalendarView::~ArchiveCalendarView() = default;

void ArchiveCalendarView::update(const ArchivePresentationContext& context) {
    context_ = context;
    // Falling back brings back the period and date the view's own bindings hold; those of the
    // previous context are not copied over.
    if (!context_.bindings) {
        context_.bindings = &ownBindings_;
    }
    redraw();
}

ArchiveCalendarPeriod ArchiveCalendarView::period() const { return context_.bindings->calendarPeriod; }

Date ArchiveCalendarView::selectedDate() const { return context_.bindings->selectedDate; }

QPushButton* ArchiveCalendarView::periodButton(ArchiveCalendarPeriod period) const {
    return static_cast<QPushButton*>(periods_->button(static_cast<int>(period)));
}

// If the calendar can't compute the new date, nothing changes and nothing is redrawn. The moved
// date replaces the old one, so the original day is not remembered: in a common year, two steps on
// from 31 January give 28 February and then 28 March.
void ArchiveCalendarView::move(int value) {
    const ZonedCalendar calendar = calendar_();
    if (const auto moved = movedByPeriod(selectedDate(), period(), value, calendar)) {
        context_.bindings->selectedDate = *moved;
        redraw();
    }
}

// Changes the date but keeps the period, so in the week period this leads to the current week, not
// to the single day.
void ArchiveCalendarView::showToday() {
    context_.bindings->selectedDate = now_();
    redraw();
}

// Handed to the period views as a callback, so it can run inside a click on the very view that
// redraw is about to replace. Both bindings are written before the one redraw, which then sees the
// date and the period together.
void ArchiveCalendarView::showDay(Date day) {
    context_.bindings->selectedDate = day;
    context_.bindings->calendarPeriod = ArchiveCalendarPeriod::day;
    redraw();
}

void ArchiveCalendarView::choosePeriod(ArchiveCalendarPeriod period) {
    context_.bindings->calendarPeriod = period;
    redraw();
}

void ArchiveCalendarView::redraw() {
    // Calendar, period and date are read once, so the title, the labels and the view's inputs all
    // describe the same state.
    const ZonedCalendar calendar = calendar_();
    const ArchiveCalendarPeriod current = period();
    const Date selected = selectedDate();
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);

    title_->setFont(look.title2);
    title_->setText(QString::fromStdString(ArchiveCalendarRules::title(current, selected, calendar)));
    title_->setAccessibleName(title_->text());
    subtitle_->setFont(look.callout);
    setTextColor(subtitle_, ColorRole::secondaryText);
    subtitle_->setText(QString::fromStdString(ArchiveCalendarRules::subtitle(current)));
    // The group is exclusive, so checking this segment unchecks the one before it.
    periodButton(current)->setChecked(true);
    const QString previous = QString::fromStdString(ArchiveCalendarRules::previousLabel(current));
    const QString next = QString::fromStdString(ArchiveCalendarRules::nextLabel(current));
    previous_->setAccessibleName(previous);
    previous_->setToolTip(previous);
    next_->setAccessibleName(next);
    next_->setToolTip(next);

    MeetingContextMenu::Environment environment{context_.store, context_.workspace,
                                                MeetingContextMenu::undoOfWindow(this)};
    // Another period is another view, whose first scroll runs afresh; the
    // same period keeps its view, which scrolls again only for another day
    // or week.
    if (current != shownPeriod_ || (!month_ && !week_ && !day_)) {
        for (QWidget* old : std::initializer_list<QWidget*>{month_, week_, day_}) {
            if (old) {
                // Hidden first, so the old view takes no room in the layout beside the new one
                // until it is gone. The deletion is put off because the old view's own click
                // handler may still be running, as when showDay was called from it. The pointers
                // are cleared right after, so nothing below reaches the outgoing view.
                old->hide();
                old->deleteLater();
            }
        }
        month_ = nullptr;
        week_ = nullptr;
        day_ = nullptr;
        shownPeriod_ = current;
        switch (current) {
        case ArchiveCalendarPeriod::month:
            month_ = new ArchiveCalendarMonthView(content_);
            contentLayout_->addWidget(month_);
            break;
        case ArchiveCalendarPeriod::week:
            week_ = new ArchiveCalendarWeekView(content_);
            contentLayout_->addWidget(week_);
            break;
        case ArchiveCalendarPeriod::day:
            day_ = new ArchiveCalendarDayView(content_);
            contentLayout_->addWidget(day_);
            break;
        }
    }
    ArchiveCalendarInputs inputs;
    inputs.entries = context_.entries;
    inputs.selectedDate = selected;
    inputs.calendar = calendar;
    // Holds a bare pointer to this widget, which is sound because the period views are its
    // descendants and are destroyed along with it at the latest.
    inputs.showDay = [this](Date day) { showDay(day); };
    inputs.open = context_.open;
    inputs.environment = environment;
    inputs.now = now_;
    inputs.pointsPerHour = ArchiveCalendarRules::pointsPerHour;
    inputs.timeGutter = ArchiveCalendarRules::dayTimeGutter;
    // One of the three pointers is set by now, so the inputs are moved just once. They are given
    // before the view is shown: the month view scrolls to its week when its viewport is shown and
    // needs the day groups by then.
    if (month_) {
        month_->setInputs(std::move(inputs));
        month_->show();
    } else if (week_) {
        week_->setInputs(std::move(inputs));
        week_->show();
    } else if (day_) {
        day_->setInputs(std::move(inputs));
        day_->show();
    }
    // A new title can be wider or narrower than the last one, so the header's form may change
    // without any resize.
    updateHeaderForm();
}

void ArchiveCalendarView::updateHeaderForm() {
    // The size hint comes from the labels, not from the width fixed here earlier, so the block
    // shrinks again for a shorter title.
    titleBlock_->setFixedWidth(titleBlock_->sizeHint().width());
    const int titleWidth = titleBlock_->sizeHint().width();
    const int controlsWidth = controls_->sizeHint().width();
    const int available = width() - 40;
    // The 40 taken off above is the header's side margins, 20 each; here 14 is the spacing on
    // either side of a gap of at least 8. With a title of 180 and controls of 340 the sum is 556,
    // so a width of 596 still gives a row and 595 stacks the two.
    const bool fitsRow = titleWidth + 14 + 8 + 14 + controlsWidth <= available;
    // Resizes come in quick succession; when the form is already right, the layout is left alone.
    if (fitsRow == !stacked_ && headerLayout_->count() > 0) {
        return;
    }
    stacked_ = !fitsRow;
    headerLayout_->setDirection(stacked_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    headerLayout_->setSpacing(stacked_ ? 12 : 14);
    headerLayout_->setAlignment(titleBlock_, stacked_ ? Qt::AlignLeft : Qt::Alignment());
    headerLayout_->setAlignment(controls_, stacked_ ? Qt::AlignLeft : Qt::AlignVCenter);
}

void ArchiveCalendarView::changeEvent(QEvent* event) {
    ArchivePresentation::changeEvent(event);
    // Another theme or scheme recolours every text and wash at once.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) && !redrawing_) {
        redrawing_ = true;
        redraw();
        redrawing_ = false;
    }
}

void ArchiveCalendarView::resizeEvent(QResizeEvent* event) {
    ArchivePresentation::resizeEvent(event);
    updateHeaderForm();
}

} // namespace mirvak
