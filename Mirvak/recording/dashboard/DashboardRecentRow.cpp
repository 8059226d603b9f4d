/*
 * Shows one archive entry as a clickable row: a symbol on a tile, a title over a subtitle, and a
 * chevron. The constructor works out the texts once from the entry and the given time, so the
 * subtitle doesn't move on with the clock while the row exists. paintEvent draws everything by
 * hand, without a layout, so the size hints repeat its constants and font metrics and must change
 * along with it.
 */
#include "Mirvak/recording/dashboard/DashboardRecentRow.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recording/dashboard/DashboardCard.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Pixel widths, laid out as inset, tile, gap, text, gap, chevron, inset. In a row 240 px wide the
// text runs from 46 to 212.
constexpr int inset = 8;
constexpr int tile = 28;
constexpr int gap = 10;
constexpr int chevron = 10;

} // namespace

DashboardRecentRow::DashboardRecentRow(const ArchiveEntry& entry, Date now, const Theme& theme, QWidget* parent)
    : HoverRowButton(theme, parent), title_(DashboardRules::displayTitle(entry.meeting.title())),
      subtitle_(DashboardRules::recentSubtitle(entry, now)),
      symbol_(entry.hasVideoSource() ? "video.fill" : "waveform") {
    setObjectName("dashboardRecentRow");
    setText(qt(title_));
    setToolTip(qt(DashboardRules::openHelp(entry.meeting.title())));
    setAccessibleName(qt(DashboardRules::recentAccessibleName(entry)));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The 12 px are 6 above and 6 below the taller of the tile and the text. With line heights of 17
// and 13 px the text needs 31, more than the tile's 28, so the row is 43 px high.
QSize DashboardRecentRow::sizeHint() const {
    const QFontMetrics title(font());
    const QFontMetrics caption(textFont(font(), TextStyle::caption));
    return {240, 12 + std::max(tile, title.height() + 1 + caption.height())};
}

// Counts no width for the text, so a narrow layout can shrink the row to 54 px and the texts are
// elided instead.
QSize DashboardRecentRow::minimumSizeHint() const { return {inset * 2 + tile + gap, sizeHint().height()}; }

void DashboardRecentRow::paintEvent(QPaintEvent* event) {
    // Goes first, so that the tile, texts and chevron lie on top of what the base draws.
    HoverRowButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(inset, (height() - tile) / 2.0, tile, tile);
    QPainterPath tileShape;
    tileShape.addRoundedRect(square, 7, 7);
    painter.fillPath(tileShape, DashboardColors::quaternary(theme()));
    const QPixmap glyph = SymbolIcon::tinted(symbol_, 13, devicePixelRatioF(), DashboardColors::secondary(theme()));
    if (!glyph.isNull()) {
        // The source rectangle counts the pixmap's own pixels, so a 26 px glyph for a ratio of 2
        // still fills the 13 px square, centred by the 6.5 px offset.
        painter.drawPixmap(QRectF(square.center() - QPointF(6.5, 6.5), QSizeF(13, 13)), glyph, QRectF(glyph.rect()));
    }

    const int left = inset + tile + gap;
    const int right = width() - inset - chevron - gap;
    const QFontMetrics titleMetrics(font());
    const QFont captionFont = textFont(font(), TextStyle::caption);
    const QFontMetrics captionMetrics(captionFont);
    // Centres both lines and the 1 px between them as one block: a height of 43 with lines of 17
    // and 13 px gives 6.
    const int top = (height() - titleMetrics.height() - 1 - captionMetrics.height()) / 2;
    painter.setFont(font());
    painter.setPen(DashboardColors::text(theme()));
    // Below a width of 74 px right lies left of left, so the rectangle's width is held at 0; at
    // the minimum of 54 the difference is -20.
    painter.drawText(QRect(left, top, std::max(0, right - left), titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(qt(title_), Qt::ElideRight, right - left));
    QFont digits = captionFont;
    painter.setFont(digits);
    painter.setPen(DashboardColors::secondary(theme()));
    painter.drawText(QRect(left, top + titleMetrics.height() + 1, std::max(0, right - left), captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(qt(subtitle_), Qt::ElideRight, right - left));
    // Drawn at a fixed distance from the right edge, in the space that right keeps free of text.
    const QPixmap next = SymbolIcon::tinted("chevron.forward", chevron, devicePixelRatioF(),
                                            DashboardColors::tertiary(theme()));
    if (!next.isNull()) {
        painter.drawPixmap(QRectF(width() - inset - chevron, (height() - chevron) / 2.0, chevron, chevron), next,
                           QRectF(next.rect()));
    }
}

} // namespace mirvak
