/*
 * Measures and paints one list row straight onto a painter. height() and paint() share the gap
 * constants and captionHeight(), so a change to the vertical arrangement has to be made in both.
 * Painting goes from the selection background to the text block and then the caption line, where a
 * running x moves right past each part and its gap.
 */
#include "Mirvak/explore-views/ExploreListRow.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <string>

namespace mirvak {

namespace {

constexpr double lineGap = 3;
constexpr double itemGap = 6;
constexpr double corner = 6;

QFont captionFont(const QFont& base) {
    return textFont(base, TextStyle::caption);
}
QFont nameFont(const QFont& base) {
    return textFont(base, TextStyle::caption, QFont::Medium);
}
QFont badgeFont(const QFont& base) {
    return textFont(base, TextStyle::caption2, QFont::DemiBold);
}

// A list draws the same few status symbols over and over: each tinted
// pixmap is made once (GUI thread only).
QPixmap tintedSymbol(const QString& symbol, int side, qreal ratio, const QColor& color) {
    static QHash<QString, QPixmap> made;
    // The pixmap depends on all four values: the same symbol on a screen of another pixel ratio,
    // or in the selected row's colour, gets an entry of its own.
    const QString key = symbol + '|' + QString::number(side) + '|' + QString::number(ratio) + '|' +
                        QString::number(color.rgba(), 16);
    const auto found = made.constFind(key);
    if (found != made.constEnd()) {
        return *found;
    }
    // Keeps the cache bounded: once it holds more than 256 pixmaps it is emptied before the next
    // insert, and symbols still in use are made again on demand.
    if (made.size() > 256) {
        made.clear();
    }
    const QPixmap pixmap = SymbolIcon::tinted(symbol.toStdString(), side, ratio, color);
    made.insert(key, pixmap);
    return pixmap;
}

// The taller of the name's font and a badge. It is measured with a sample text and from the base
// font alone, so a row with no name or badge gets the same caption height.
double captionHeight(const QFont& base) {
    return std::max(QFontMetricsF(nameFont(base)).height(), ExploreBadge::size("0", badgeFont(base)).height());
}

} // namespace

// With a line spacing of 16, two lines and a caption height of 15 this gives 8 + 32 + 3 + 15 = 58.
// Fractional font metrics are rounded up.
int ExploreListRow::height(const QFont& base, int lines) {
    const double text = QFontMetricsF(base).lineSpacing() * lines;
    return static_cast<int>(std::ceil(2 * padding + text + lineGap + captionHeight(base)));
}

void ExploreListRow::paint(QPainter& painter, const QRect& rect, const QFont& base, const QPalette& palette,
                           bool selected) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(rect).adjusted(inset, 1, -inset, -1);
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(row, corner, corner);
        painter.fillPath(path, palette.color(QPalette::Highlight));
    }
    const QColor primary = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    const QColor secondary = selected ? palette.color(QPalette::HighlightedText)
                                      : roleColor(palette, ColorRole::secondaryText);
    const QRectF inner = row.adjusted(inset, padding, -inset, -padding);

    // The text, at most `lines` lines.
    const QFontMetricsF metrics(base);
    painter.setFont(base);
    painter.setPen(primary);
    const QStringList shown = wrappedLines(text, base, inner.width(), std::max(1, lines));
    double y = inner.top();
    for (const QString& line : shown) {
        painter.drawText(QRectF(inner.left(), y, inner.width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }

    // The caption line at the foot of the row.
    const double height = captionHeight(base);
    // Counted from `lines`, not from the lines actually drawn, so the captions of short and long
    // texts sit at the same height in their rows. With two lines of 16 the caption starts 35 below
    // the inner top even when the text fills one.
    const double top = inner.top() + metrics.lineSpacing() * lines + lineGap;
    double x = inner.left();
    const double right = inner.right();
    const QFont caption = captionFont(base);
    const QFont badges = badgeFont(base);
    const QFontMetricsF captionMetrics(caption);

    const int side = static_cast<int>(std::round(captionMetrics.height()));
    const QPixmap icon =
        tintedSymbol(symbol, side, painter.device()->devicePixelRatioF(), selected ? primary : symbolColor);
    if (!icon.isNull()) {
        painter.drawPixmap(QRectF(x, top + (height - side) / 2, side, side), icon, QRectF(icon.rect()));
    }
    // Moves on even when there is no icon, so the parts after it line up with those of other rows.
    x += side + itemGap;

    // A badge is drawn whole or left out when it would cross the right edge; x advances in both
    // cases.
    const auto drawBadge = [&](const Badge& shownBadge) {
        const QSizeF size = ExploreBadge::size(shownBadge.text, badges);
        if (x + size.width() <= right) {
            ExploreBadge::paint(painter, QRectF(x, top + (height - size.height()) / 2, size.width(), size.height()),
                                shownBadge.text, selected ? primary : shownBadge.tint, badges);
        }
        x += size.width() + itemGap;
    };
    // Room can turn negative once x has passed the edge, hence the clamps to zero. x advances by
    // the width of the shortened text, so what follows closes up to it.
    const auto drawText = [&](const QString& part, const QFont& font, double room) {
        const QFontMetricsF partMetrics(font);
        const QString fitted = partMetrics.elidedText(part, Qt::ElideRight, std::max(0.0, room));
        painter.setFont(font);
        painter.setPen(secondary);
        painter.drawText(QRectF(x, top, std::max(0.0, right - x), height),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fitted);
        x += partMetrics.horizontalAdvance(fitted) + itemGap;
    };

    if (badge) {
        drawBadge(*badge);
    }
    if (name) {
        drawText(*name, nameFont(base), right - x);
    }
    // The title takes what the day and the trailing badge leave.
    double after = captionMetrics.horizontalAdvance(day);
    if (trailingBadge) {
        after += itemGap + ExploreBadge::size(trailingBadge->text, badges).width();
    }
    drawText(title, caption, right - x - itemGap - after);
    drawText(day, caption, right - x);
    if (trailingBadge) {
        drawBadge(*trailingBadge);
    }
    painter.restore();
}

} // namespace mirvak
