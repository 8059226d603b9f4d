/*
 * Formats the weekday and date of one day when the heading is made, and later draws them beside
 * the dot with an optional badge. height() and paint() take the line height from the same maximum
 * of dot and title font, so both need the same fonts.
 */
#include "Mirvak/archive/ArchiveTimelineDayHeading.h"

#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mirvak {

// The calendar decides only the badge, while locale and time zone reach only the formatting; a
// caller that passes a zone must pass a calendar of the same zone, or badge and date can disagree.
ArchiveTimelineDayHeading ArchiveTimelineDayHeading::make(Date day, const ZonedCalendar& calendar,
                                                          const std::string& locale, const std::string& timeZone) {
    using Form = ArchiveEntryPresentation::DateForm;
    ArchiveTimelineDayHeading heading;
    heading.weekday_ = QString::fromStdString(ArchiveEntryPresentation::format(day, Form::weekday, locale, timeZone));
    heading.date_ = QString::fromStdString(ArchiveEntryPresentation::format(day, Form::longDate, locale, timeZone));
    heading.isToday_ = calendar.isSameDay(day, Date::now());
    return heading;
}

QString ArchiveTimelineDayHeading::accessibleText() const {
    return weekday_ + ", " + date_ + (isToday_ ? QString(", ") + todayText : QString());
}

int ArchiveTimelineDayHeading::height(const ArchiveTimelineCard::Fonts& fonts) const {
    // The dot sets a lower bound of 16: a title height of 22.4 gives 5 + 23 + 18 = 46, a title
    // smaller than the dot gives 39.
    const double line = std::max<double>(dotSize, QFontMetricsF(fonts.title3).height());
    return topInset + static_cast<int>(std::ceil(line)) + bottomInset;
}

void ArchiveTimelineDayHeading::paint(QPainter& painter, const ArchiveTimelineCard::Look& look,
                                      const ArchiveTimelineCard::Fonts& fonts, double width) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF title(fonts.title3);
    const double line = std::max<double>(dotSize, title.height());
    const double middle = topInset + line / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.accent);
    painter.drawEllipse(QRectF(0, middle - dotSize / 2.0, dotSize, dotSize));

    // The texts share the weekday's baseline.
    const double baseline = topInset + (line - title.height()) / 2 + title.ascent();
    double x = dotSize + gap;
    painter.setFont(fonts.title3);
    painter.setPen(look.primary);
    painter.drawText(QPointF(x, baseline), weekday_);
    x += title.horizontalAdvance(weekday_) + 10;
    const QFontMetricsF callout(fonts.callout);
    painter.setFont(fonts.callout);
    painter.setPen(look.secondary);
    // Clamped at 0, so a long weekday in a narrow column leaves the date no room instead of a
    // negative width.
    const QString date = callout.elidedText(date_, Qt::ElideRight, std::max(0.0, width - x));
    painter.drawText(QPointF(x, baseline), date);
    x += callout.horizontalAdvance(date) + 10;
    if (isToday_) {
        QFont badgeFont = fonts.caption;
        badgeFont.setWeight(QFont::Medium);
        const QFontMetricsF badge(badgeFont);
        // The badge text keeps 8 pixels on each side and 3 above and below, on the common
        // baseline.
        const QRectF capsule(x, baseline - badge.ascent() - 3, badge.horizontalAdvance(todayText) + 16,
                             badge.height() + 6);
        QColor wash = look.accent;
        wash.setAlphaF(0.18f);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(path, wash);
        painter.setFont(badgeFont);
        painter.setPen(look.primary);
        painter.drawText(QPointF(x + 8, baseline), todayText);
    }
    painter.restore();
}

} // namespace mirvak
