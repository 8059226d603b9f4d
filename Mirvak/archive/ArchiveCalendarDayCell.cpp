/*
 * Builds one day of the month view as a widget and paints its background. The cell's constructor
 * works out whether the date is today, selected or in the selected month, then stacks the number,
 * the rows that fit and, if recordings are left over, a link counting them. The buttons paint
 * themselves and take their colours and fonts afresh from the look at each paint. A row's click
 * goes out through `open`, while the number and the overflow link both go through `showDay`.
 */
#include "Mirvak/archive/ArchiveCalendarDayCell.h"

#include "Mirvak/archive/ArchiveCalendarButton.h"
#include "Mirvak/archive/ArchiveCalendarLook.h"
#include "Mirvak/archive/ArchiveCalendarRules.h"
#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/archive/ArchiveWorkspaceBadges.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace mirvak {

namespace {

// The day's number in a 27-point frame.
class DayNumber : public ArchiveCalendarButton {
public:
    // The cell passes `marked` as today or selected, so a selected day gets the faint disc and
    // semibold digits, and today gets the ring on top of these.
    DayNumber(QString number, bool marked, bool today, bool inMonth, QWidget* parent)
        : ArchiveCalendarButton(parent), number_(std::move(number)), marked_(marked), today_(today),
          inMonth_(inMonth) {
        // The same 27 points are written out in sizeHint and paintEvent; the three have to change
        // together or the disc is cut off or sits off centre.
        setFixedSize(27, 27);
    }
    QSize sizeHint() const override { return {27, 27}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(0, 0, 27, 27);
        if (marked_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ArchiveCalendarLook::faded(look.primary, 0.08));
            painter.drawEllipse(frame);
        }
        if (today_) {
            // The pen is centred on its path, so a 1.5-point line inset by 0.75 has its outer edge
            // exactly on the frame, from 0 to 27.
            painter.setPen(QPen(look.primary, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(frame.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        painter.setFont(marked_ ? look.calloutSemibold : look.callout);
        painter.setPen(inMonth_ ? look.primary : look.secondary);
        painter.drawText(frame, Qt::AlignCenter, number_);
    }

private:
    QString number_;
    bool marked_, today_, inMonth_;
};

// One recording of the day: an accent bar, the start time and the title
// on a faint accent wash, 22 points tall, with the meeting's marks.
class EntryRow : public ArchiveCalendarButton {
public:
    // The calendar is read only here to format the texts and isn't kept; the row holds its own
    // copy of the entry and callbacks.
    EntryRow(const ArchiveEntry& entry, const ZonedCalendar& calendar, ArchiveCalendarDayCell::Open open,
             MeetingContextMenu::Environment environment, QWidget* parent)
        : ArchiveCalendarButton(parent), entry_(entry), open_(std::move(open)), environment_(std::move(environment)) {
        setFixedHeight(22);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        time_ = QString::fromStdString(ArchiveCalendarRules::time(entry.startedAt(), calendar));
        title_ = QString::fromStdString(entry.displayTitle());
        setToolTip(QString::fromStdString(ArchiveCalendarRules::tooltip(entry, calendar)));
        setAccessibleName(QString::fromStdString(ArchiveCalendarRules::monthRowAccessibleLabel(entry, calendar)));
        // Without a workspace `badges_` stays null, which is why layout and painting test it
        // first.
        if (environment_.workspace) {
            badges_ = new ArchiveWorkspaceBadges(environment_.workspace, entry.id(), true, this);
        }
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (open_) {
                open_(entry_);
            }
        });
    }
    const ArchiveEntry& entry() const { return entry_; }

protected:
    // Puts the badges 4 points from the right edge, centred in height: in a row 120 wide, a 20 by
    // 12 hint lands at x 96, y 5. paintEvent reserves the same hint width plus 4, so the two must
    // agree.
    void resizeEvent(QResizeEvent*) override {
        if (badges_ && badges_->isVisible()) {
            const QSize hint = badges_->sizeHint();
            badges_->setGeometry(width() - 4 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                                 hint.height());
        }
    }
    void paintEvent(QPaintEvent*) override {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath wash;
        wash.addRoundedRect(QRectF(rect()), 4, 4);
        // The wash doubles in opacity while the button is held down, which is the press feedback
        // given here.
        painter.fillPath(wash, ArchiveCalendarLook::faded(look.accent, isDown() ? 0.18 : 0.09));
        QPainterPath bar;
        bar.addRoundedRect(QRectF(4, 4, 2, height() - 8), 1, 1);
        painter.fillPath(bar, look.accent);
        // Left margin 4, bar 2, gap 4: the time starts at x 10. The bar's rectangle above uses the
        // same numbers.
        double x = 4 + 2 + 4;
        const QFontMetricsF timeMetrics(look.caption2);
        painter.setFont(look.caption2);
        painter.setPen(look.secondary);
        painter.drawText(QRectF(x, 0, timeMetrics.horizontalAdvance(time_) + 1, height()), Qt::AlignVCenter, time_);
        x += timeMetrics.horizontalAdvance(time_) + 4;
        const double badgesWidth = badges_ && badges_->isVisible() ? badges_->sizeHint().width() + 4 : 0;
        // What is left for the title. With width 120 and a time 36 wide, x is 50 and the title
        // gets 66; badges 20 wide take 24 of that and leave 42. The clamp keeps a very narrow row
        // from asking for a negative width.
        const double room = std::max(0.0, width() - 4 - badgesWidth - x);
        const QFontMetricsF titleMetrics(look.captionMedium);
        painter.setFont(look.captionMedium);
        painter.setPen(look.primary);
        painter.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter,
                         titleMetrics.elidedText(title_, Qt::ElideRight, room));
    }
    // The menu's callback captures copies of the entry and of `open`, so it reads nothing from the
    // row when it runs.
    void contextMenuEvent(QContextMenuEvent* event) override {
        const ArchiveEntry entry = entry_;
        auto open = open_;
        auto* menu = new MeetingContextMenu(
            entry,
            [open, entry] {
                if (open) {
                    open(entry);
                }
            },
            environment_, this);
        // popup() returns at once, so the menu must live on the heap; it deletes itself on
        // closing, or goes with the row, its parent.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

private:
    ArchiveEntry entry_;
    ArchiveCalendarDayCell::Open open_;
    MeetingContextMenu::Environment environment_;
    QString time_;
    QString title_;
    ArchiveWorkspaceBadges* badges_ = nullptr;
};

// "+N more", plain.
class OverflowLink : public ArchiveCalendarButton {
public:
    // The height follows the caption font and is rounded up, since a fixed height is whole points
    // and rounding down could clip the text.
    OverflowLink(const QString& text, QWidget* parent) : ArchiveCalendarButton(parent) {
        setText(text);
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        setFont(look.caption);
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(look.caption).height())));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        QPainter painter(this);
        painter.setFont(look.caption);
        painter.setPen(isDown() ? look.primary : look.secondary);
        painter.drawText(QRectF(5, 0, width() - 5, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

// `inputs` has been moved from by the time the body runs, so everything reads `inputs_`. Its
// calendar pointer is dereferenced straight away and must not be null.
ArchiveCalendarDayCell::ArchiveCalendarDayCell(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName("archiveCalendarDayCell");
    const ZonedCalendar& calendar = *inputs_.calendar;
    today_ = calendar.isSameDay(inputs_.date, inputs_.today);
    // The month shown is the one holding the selected date, so days of the neighbouring months
    // that fill the grid come out false and are drawn dimmer.
    inMonth_ = calendar.isSameMonth(inputs_.date, inputs_.selectedDate);
    selected_ = calendar.isSameDay(inputs_.date, inputs_.selectedDate);
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    const std::string number = ArchiveEntryPresentation::format(
        inputs_.date, ArchiveEntryPresentation::DateForm::dayNumber, calendar.localeName(), calendar.timeZoneID());
    number_ = new DayNumber(QString::fromStdString(number), today_ || selected_, today_, inMonth_, this);
    number_->setToolTip("Open day");
    number_->setAccessibleName(
        QString::fromStdString(ArchiveCalendarRules::dayNumberAccessibleLabel(inputs_.date, calendar)));
    number_->setAccessibleValue(today_ ? "Today" : "");
    number_->setAccessibleSelected(selected_);
    const Date date = inputs_.date;
    // The date is captured by value because the local is gone when the click comes; an empty
    // `showDay` makes the click do nothing.
    connect(number_, &QAbstractButton::clicked, this, [this, date] {
        if (inputs_.showDay) {
            inputs_.showDay(date);
        }
    });
    header->addWidget(number_);
    header->addStretch(1);
    const std::size_t total = inputs_.entries.size();
    if (total > 0) {
        count_ = new QLabel(QString::number(total), this);
        count_->setFont(look.caption2);
        QPalette palette = count_->palette();
        palette.setColor(QPalette::WindowText, look.secondary);
        count_->setPalette(palette);
        count_->setAccessibleName(QString::fromStdString(ArchiveCalendarRules::countAccessibleLabel(total)));
        header->addWidget(count_);
    }
    column->addLayout(header);
    // Five recordings with room for three give three rows and a link for the other two; three with
    // room for three give no link. A negative maximum is raised to 0 before the cast, as it would
    // otherwise turn into a huge unsigned count and show every row.
    const std::size_t visible = std::min<std::size_t>(total, static_cast<std::size_t>(std::max(0, inputs_.maxVisibleEntries)));
    for (std::size_t index = 0; index < visible; ++index) {
        // Rows take the entries from the front in the order given, and each pointer is
        // dereferenced, so none may be null.
        auto* row = new EntryRow(*inputs_.entries[index], calendar, inputs_.open, inputs_.environment, this);
        column->addWidget(row);
        rows_.push_back(row);
    }
    if (total > visible) {
        // The visible text counts the hidden recordings, but the accessible label gets the day's
        // total, because the link opens the whole day.
        overflow_ = new OverflowLink(QString::fromStdString(ArchiveCalendarRules::overflowText(total - visible)), this);
        overflow_->setAccessibleName(
            QString::fromStdString(ArchiveCalendarRules::overflowAccessibleLabel(total, inputs_.date, calendar)));
        connect(overflow_, &QAbstractButton::clicked, this, [this, date] {
            if (inputs_.showDay) {
                inputs_.showDay(date);
            }
        });
        column->addWidget(overflow_);
    }
    // Takes up the spare height, so that the rows stay under the header instead of spreading out.
    column->addStretch(1);
}

// Only membership of the month changes the background; today and the selection are shown by the
// number alone.
void ArchiveCalendarDayCell::paintEvent(QPaintEvent*) {
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
    QPainter painter(this);
    painter.fillRect(rect(), inMonth_ ? look.controlBackground : look.windowBackground);
}

} // namespace mirvak
