/*
 * Shows one day of the month grid with widgets that are built once and then refilled. The
 * constructor creates the number button, the count, a fixed set of hidden rows and the overflow
 * link; `setInputs` derives the day's flags, fills as many rows as fit and hides the rest. Clicks
 * read the stored inputs when they happen, so the connections survive a change of day. The rows
 * keep their own copies of meeting, callback and menu environment, and the painting of the cell
 * itself is limited to the background.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarDayCell.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/archive/calendar/ArchiveCalendarButton.h"
#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/archive/ArchiveWorkspaceBadges.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mirvak {

namespace {

// The day's number in a 27-point frame.
class DayNumber : public ArchiveCalendarButton {
public:
    explicit DayNumber(QWidget* parent) : ArchiveCalendarButton(parent) { setFixedSize(27, 27); }
    // `marked` gives the tint and the heavier font, `today` the ring: a selected day that is not
    // today is tinted without a ring.
    void set(QString number, bool marked, bool today, bool inMonth) {
        number_ = std::move(number);
        marked_ = marked;
        today_ = today;
        inMonth_ = inMonth;
        update();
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
            painter.setPen(QPen(look.primary, 1.5));
            painter.setBrush(Qt::NoBrush);
            // The pen is 1.5 wide and centred on its path, so moving the path in by half of that,
            // 0.75, keeps the whole ring inside the frame.
            painter.drawEllipse(frame.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        painter.setFont(marked_ ? look.calloutSemibold : look.callout);
        painter.setPen(inMonth_ ? look.primary : look.secondary);
        painter.drawText(frame, Qt::AlignCenter, number_);
    }

private:
    QString number_;
    bool marked_ = false, today_ = false, inMonth_ = false;
};

} // namespace

// One recording of the day: an accent bar, the start time and the title
// on a faint accent wash, 22 points tall, with the meeting's marks.
class ArchiveCalendarDayCell::EntryRow : public ArchiveCalendarButton {
public:
    explicit EntryRow(QWidget* parent) : ArchiveCalendarButton(parent) {
        setFixedHeight(22);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // A row that has not been given a meeting, or was given an empty callback, ignores the
            // click.
            if (open_ && entry_) {
                open_(*entry_);
            }
        });
    }
    // Points the row at another meeting without making a new row. May be called again with the
    // same meeting, for example when its title has changed; the texts are then refreshed and the
    // badges are kept.
    void set(const ArchiveEntry& entry, const ZonedCalendar& calendar, ArchiveCalendarDayCell::Open open,
             MeetingContextMenu::Environment environment) {
        // Both comparisons have to come before the assignment they belong to, or the new value
        // would be compared with itself.
        const bool sameMeeting = entry_ && entry_->id() == entry.id();
        entry_ = entry;
        open_ = std::move(open);
        const bool sameWorkspace = environment_.workspace == environment.workspace;
        environment_ = std::move(environment);
        time_ = QString::fromStdString(ArchiveCalendarRules::time(entry.startedAt(), calendar));
        title_ = QString::fromStdString(entry.displayTitle());
        setToolTip(QString::fromStdString(ArchiveCalendarRules::tooltip(entry, calendar)));
        setAccessibleName(QString::fromStdString(ArchiveCalendarRules::monthRowAccessibleLabel(entry, calendar)));
        // The badges are bound to a workspace and a meeting id at construction, so a change of
        // either needs a new widget. Deleting the null pointer of a first call does nothing, and
        // without a workspace the row has no badges.
        if (!sameMeeting || !sameWorkspace) {
            delete badges_;
            badges_ = environment_.workspace
                          ? new ArchiveWorkspaceBadges(environment_.workspace, entry.id(), true, this)
                          : nullptr;
            placeBadges();
        }
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeBadges(); }
    void paintEvent(QPaintEvent*) override {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath wash;
        wash.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(wash, ArchiveCalendarLook::faded(look.accent, isDown() ? 0.18 : 0.09));
        QPainterPath bar;
        bar.addRoundedRect(QRectF(4, 4, 2, height() - 8), 1, 1);
        painter.fillPath(bar, look.accent);
        // The bar starts at 4 and is 2 wide, and a gap of 4 follows, so the time begins at 10.
        double x = 4 + 2 + 4;
        const QFontMetricsF timeMetrics(look.caption2);
        painter.setFont(look.caption2);
        painter.setPen(look.secondary);
        // The extra point of width leaves room for rounding, so the last digit of the time is not
        // clipped.
        painter.drawText(QRectF(x, 0, timeMetrics.horizontalAdvance(time_) + 1, height()), Qt::AlignVCenter, time_);
        x += timeMetrics.horizontalAdvance(time_) + 4;
        const double badgesWidth = badges_ && badges_->isVisible() ? badges_->sizeHint().width() + 4 : 0;
        // What is left for the title between the time and the badges. In a row 120 wide with a
        // time of 30 and badges of 20, x is 44 and the room is 120 - 4 - 24 - 44 = 48. In a very
        // narrow row the difference is negative and is held at zero.
        const double room = std::max(0.0, width() - 4 - badgesWidth - x);
        const QFontMetricsF titleMetrics(look.captionMedium);
        painter.setFont(look.captionMedium);
        painter.setPen(look.primary);
        painter.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter,
                         titleMetrics.elidedText(title_, Qt::ElideRight, room));
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!entry_) {
            return;
        }
        // The menu stays open after this handler returns, and the row may be given another meeting
        // meanwhile. The copies tie the menu's open action to the meeting that was clicked.
        const ArchiveEntry entry = *entry_;
        auto open = open_;
        auto* menu = new MeetingContextMenu(
            entry,
            [open, entry] {
                if (open) {
                    open(entry);
                }
            },
            environment_, this);
        // `popup` does not wait for the menu, so the menu deletes itself when it closes rather
        // than piling up under the row.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

private:
    // Sets the badges 4 from the right edge and centres them vertically: a hint of 20 by 14 in a
    // row of 120 by 22 lands at (96, 4). Hidden or absent badges are left alone, and `paintEvent`
    // reserves no room for them either.
    void placeBadges() {
        if (badges_ && badges_->isVisible()) {
            const QSize hint = badges_->sizeHint();
            badges_->setGeometry(width() - 4 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                                 hint.height());
        }
    }

    std::optional<ArchiveEntry> entry_;
    ArchiveCalendarDayCell::Open open_;
    MeetingContextMenu::Environment environment_;
    QString time_;
    QString title_;
    ArchiveWorkspaceBadges* badges_ = nullptr;
};

namespace {

// "+N more", plain.
class OverflowLink : public ArchiveCalendarButton {
public:
    explicit OverflowLink(QWidget* parent) : ArchiveCalendarButton(parent) {
        const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
        setFont(look.caption);
        // The height comes from the caption font, rounded up so that the text is not cut, since
        // the link paints its text itself.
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

// Lays out the header, the rows, the link and a final stretch, which takes the spare height so
// that the contents stay at the top.
ArchiveCalendarDayCell::ArchiveCalendarDayCell(QWidget* parent) : QWidget(parent) {
    setObjectName("archiveCalendarDayCell");
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    number_ = new DayNumber(this);
    number_->setToolTip("Open day");
    // The date is read from `inputs_` at the click and not captured here, so this one connection
    // serves whichever day the cell shows.
    connect(number_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.showDay) {
            inputs_.showDay(inputs_.date);
        }
    });
    header->addWidget(number_);
    header->addStretch(1);
    count_ = new QLabel(this);
    count_->setFont(look.caption2);
    header->addWidget(count_);
    column->addLayout(header);
    // Three rows are the most a cell can show; the clamp in `setInputs` has to agree with this
    // number.
    for (int index = 0; index < 3; ++index) {
        auto* row = new EntryRow(this);
        row->hide();
        column->addWidget(row);
        rows_.push_back(row);
    }
    overflow_ = new OverflowLink(this);
    overflow_->hide();
    connect(overflow_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.showDay) {
            inputs_.showDay(inputs_.date);
        }
    });
    column->addWidget(overflow_);
    column->addStretch(1);
}

ArchiveCalendarDayCell::~ArchiveCalendarDayCell() = default;

std::vector<ArchiveCalendarButton*> ArchiveCalendarDayCell::entryRows() const {
    // The shown rows are the first `shownRows_` of the vector. The hidden ones behind them may
    // still hold a meeting of an earlier day and are left out.
    return {rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(shownRows_)};
}

ArchiveCalendarButton* ArchiveCalendarDayCell::overflowButton() const {
    // `isHidden` asks about the link's own flag, so the answer also holds while the cell or its
    // window is not on screen yet.
    return overflow_->isHidden() ? nullptr : overflow_;
}

// The calendar must not be null, as it is dereferenced at once. The entry pointers are used during
// this call and the rows copy what they point at, so the entries themselves may go away
// afterwards.
void ArchiveCalendarDayCell::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    const ZonedCalendar& calendar = *inputs_.calendar;
    today_ = calendar.isSameDay(inputs_.date, inputs_.today);
    // The shown month is the month of the selected day, not that of today.
    inMonth_ = calendar.isSameMonth(inputs_.date, inputs_.selectedDate);
    selected_ = calendar.isSameDay(inputs_.date, inputs_.selectedDate);
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);

    const std::string number = ArchiveEntryPresentation::format(
        inputs_.date, ArchiveEntryPresentation::DateForm::dayNumber, calendar.localeName(), calendar.timeZoneID());
    // The member has the base type because the header does not know `DayNumber`. The cast holds
    // because the constructor puts nothing else there.
    static_cast<DayNumber*>(number_)->set(QString::fromStdString(number), today_ || selected_, today_, inMonth_);
    number_->setAccessibleName(
        QString::fromStdString(ArchiveCalendarRules::dayNumberAccessibleLabel(inputs_.date, calendar)));
    number_->setAccessibleValue(today_ ? "Today" : "");
    number_->setAccessibleSelected(selected_);

    const std::size_t total = inputs_.entries.size();
    count_->setVisible(total > 0);
    if (total > 0) {
        count_->setText(QString::number(total));
        setTextColor(count_, ColorRole::secondaryText);
        count_->setAccessibleName(QString::fromStdString(ArchiveCalendarRules::countAccessibleLabel(total)));
    }
    // Limits outside 0 to 3 are pulled in, which also makes the conversion to an unsigned size
    // sound. With 5 recordings and a limit of 2, two rows are shown and the link stands for 3;
    // with a limit of 0 the link stands for all 5.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(inputs_.maxVisibleEntries, 0, 3));
    shownRows_ = std::min(total, limit);
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (index < shownRows_) {
            rows_[index]->set(*inputs_.entries[index], calendar, inputs_.open, inputs_.environment);
        }
        rows_[index]->setVisible(index < shownRows_);
    }
    const bool overflows = total > shownRows_;
    if (overflows) {
        overflow_->setText(QString::fromStdString(ArchiveCalendarRules::overflowText(total - shownRows_)));
        // The visible text counts the recordings without a row, whereas the spoken label is given
        // the day's total.
        overflow_->setAccessibleName(
            QString::fromStdString(ArchiveCalendarRules::overflowAccessibleLabel(total, inputs_.date, calendar)));
    }
    overflow_->setVisible(overflows);
    update();
}

void ArchiveCalendarDayCell::paintEvent(QPaintEvent*) {
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
    QPainter painter(this);
    painter.fillRect(rect(), inMonth_ ? look.controlBackground : look.windowBackground);
}

} // namespace mirvak
