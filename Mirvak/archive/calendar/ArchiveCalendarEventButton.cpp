/*
 * Turns one laid-out recording into a clickable block that paints itself. The constructor works
 * out the title, time row and provider once and keeps them as strings, and the paint code only
 * draws them. Upload lines are the exception: they are read from the store at each paint, and the
 * coordinator's change signal asks for a repaint. A click and the context menu both end in the
 * same open callback, which may be empty.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarEventButton.h"

#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace mirvak {

// The event must carry a non-null entry. The row is copied, so the block does not depend on the
// list the layout points into. The calendar is used during construction and not kept, so another
// time zone needs a new block.
ArchiveCalendarEventButton::ArchiveCalendarEventButton(const ArchiveCalendarLayout::Event& event, bool compact,
                                                       Open open, MeetingContextMenu::Environment environment,
                                                       const ZonedCalendar& calendar, QWidget* parent)
    : ArchiveCalendarButton(parent), entry_(*event.entry), compact_(compact), eventHeight_(event.height),
      open_(std::move(open)), environment_(std::move(environment)) {
    title_ = QString::fromStdString(entry_.displayTitle());
    // The real start, also for a block clipped to the day's top.
    timeRow_ = QString::fromStdString(ArchiveCalendarRules::time(entry_.startedAt(), calendar));
    const ArchiveCalendarRules::BlockItems shown = items();
    if (shown.duration) {
        timeRow_ += QString::fromStdString(" · " + entry_.durationText());
    }
    // An empty string stands for "no provider row"; painting and shownTexts() both test for that
    // instead of asking items() again.
    if (shown.provider) {
        provider_ = QString::fromStdString(entry_.providerText());
    }
    if (shown.uploadStatus && environment_.store) {
        // The block's upload lines follow cloud backup.
        connect(&environment_.store->cloudUploads(), &CloudUploadCoordinator::changed, this,
                qOverload<>(&QWidget::update));
    }
    setToolTip(QString::fromStdString(ArchiveCalendarRules::tooltip(entry_, calendar)));
    setAccessibleName(QString::fromStdString(ArchiveCalendarRules::blockAccessibleLabel(entry_, calendar)));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (open_) {
            open_(entry_);
        }
    });
}

QStringList ArchiveCalendarEventButton::shownTexts() const {
    QStringList texts{title_, timeRow_};
    if (!provider_.isEmpty()) {
        texts << provider_;
    }
    return texts;
}

// The action captures copies of the row and the callback, not the block, so choosing it does not
// touch the block's members.
QMenu* ArchiveCalendarEventButton::makeContextMenu(QWidget* parent) {
    const ArchiveEntry entry = entry_;
    Open open = open_;
    return new MeetingContextMenu(
        entry,
        [open, entry] {
            if (open) {
                open(entry);
            }
        },
        environment_, parent);
}

void ArchiveCalendarEventButton::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes; without this each
    // right click would leave one more child behind.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ArchiveCalendarEventButton::paintEvent(QPaintEvent*) {
    const ArchiveCalendarLook look = ArchiveCalendarLook::of(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 6, 6);
    // Text and upload lines are not checked against the block's height; this clip cuts whatever
    // runs past the rounded shape.
    painter.setClipPath(shape);
    painter.fillPath(shape, ArchiveCalendarLook::faded(look.accent, isDown() ? 0.2 : 0.12));
    painter.fillRect(QRectF(0, 0, 3, bounds.height()), look.accent);

    const double left = 3 + 8;
    // Bar and padding take 19 points, so a block 15 wide gets a text width of 0 rather than -4.
    const double width = std::max(0.0, bounds.width() - left - 8);
    double y = 5;
    // `y` is the top of the next line and is shared with the upload lines below. drawText()
    // expects a baseline, hence the added ascent.
    const auto line = [&](const QString& text, const QFont& font, const QColor& color) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QPointF(left, y + metrics.ascent()), metrics.elidedText(text, Qt::ElideRight, width));
        y += metrics.height() + 3;
    };
    line(title_, compact_ ? look.captionSemibold : look.calloutSemibold, look.primary);
    line(timeRow_, look.caption, look.secondary);
    if (!provider_.isEmpty()) {
        line(provider_, look.caption, look.secondary);
    }
    if (items().uploadStatus && environment_.store) {
        const int height = CloudJobStatusLabel::lineHeight(font());
        for (const CloudUploadJob& job : environment_.store->cloudUploads().jobs(entry_.id())) {
            CloudJobStatusLabel::paint(painter, QRectF(left, y, width, height).toAlignedRect(), job, palette(), font(),
                                       devicePixelRatioF());
            y += height + 3;
        }
    }

    // The border is drawn unclipped and inset by half its pen width, which keeps the whole stroke
    // inside the widget; the focus ring does the same with a 2-wide pen and an inset of 1.
    painter.setClipping(false);
    QPen border(ArchiveCalendarLook::faded(look.accent, 0.2), 1);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (hasFocus()) {
        painter.setPen(QPen(look.accent, 2));
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace mirvak
