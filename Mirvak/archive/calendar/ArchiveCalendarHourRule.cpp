/*
 * Draws one hour mark of a time grid straight onto a painter: the label lines first, then the thin
 * line beside them. paint() gets its texts from labelLines() and shrinks each one separately
 * through fittedFont(), while the row positions come from the unshrunk fonts. Nothing is kept
 * between calls.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarHourRule.h"

#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirvak {

std::vector<std::string> ArchiveCalendarHourRule::labelLines(const ZonedCalendar& calendar) const {
    std::vector<std::string> lines{ArchiveCalendarRules::time(date, calendar)};
    if (hasTimeChange) {
        lines.push_back(calendar.timeZoneAbbreviation(date));
    }
    return lines;
}

// The scale is the column width over the text width. Text 80 wide in a 66 column gives 0.825, so a
// 12 pixel font becomes 9 (9.9 rounded down); text 132 wide would need 0.5 and stops at 0.75,
// still too wide.
QFont ArchiveCalendarHourRule::fittedFont(const QFont& font, const QString& text, double labelWidth) {
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    if (width <= labelWidth || width <= 0) {
        return font;
    }
    const double scale = std::max(labelWidth / width, smallestScale);
    QFont fitted = font;
    // A QFont sized in points reports a pixel size of -1, so the unit the font was set in is the
    // one to scale.
    if (font.pixelSize() > 0) {
        fitted.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    } else {
        fitted.setPointSizeF(font.pointSizeF() * scale);
    }
    return fitted;
}

void ArchiveCalendarHourRule::paint(QPainter& painter, double left, double right, double lineY,
                                    const ZonedCalendar& calendar, const ArchiveCalendarLook& look,
                                    const Style& style) const {
    const std::vector<std::string> lines = labelLines(calendar);
    const QFont& timeFont = style.smallTime ? look.hourLabel : look.caption;
    const QFont& zoneFont = style.smallTime ? look.hourLabel : look.caption2;
    const QFontMetricsF timeMetrics(timeFont);
    const QFontMetricsF zoneMetrics(zoneFont);
    const double height =
        timeMetrics.height() + (lines.size() > 1 ? 1 + zoneMetrics.height() : 0);
    // Centring covers both lines: with heights 14 and 12 the label is 27 tall and starts 13.5
    // above the line.
    double y = style.labelCentredOnLine ? lineY - height / 2 : lineY;
    painter.setPen(look.secondary);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const QFontMetricsF& metrics = index == 0 ? timeMetrics : zoneMetrics;
        const QString text = QString::fromStdString(lines[index]);
        const QFont font = fittedFont(index == 0 ? timeFont : zoneFont, text, style.labelWidth);
        painter.setFont(font);
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        // Right-aligns the text: 50 wide in a 66 column starts 16 in from `left`. Wider text would
        // start before `left`, which the maximum prevents.
        painter.drawText(QPointF(std::max(left, left + style.labelWidth - width), y + metrics.ascent()), text);
        y += metrics.height() + 1;
    }
    const double lineLeft = left + style.labelWidth + style.spacing;
    if (right > lineLeft) {
        painter.fillRect(QRectF(lineLeft, lineY, right - lineLeft, 1),
                         ArchiveCalendarLook::faded(look.separator, 0.65));
    }
}

} // namespace mirvak
