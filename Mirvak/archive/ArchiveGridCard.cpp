/*
 * Draws one archive card straight through a QPainter and works out beforehand how tall it will be.
 * The grid calls detailsHeight while laying out rows and paint when a card is exposed; the two
 * walk the same sequence of lines with the same spacings, so a line added, removed or resized in
 * one has to change in the other. Fonts::from supplies the fonts for both, and both must be given
 * the same set. Colours come from the widget's palette through roles and opacities, apart from the
 * fixed badge and star colours.
 */
#include "Mirvak/archive/ArchiveGridCard.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/archive/ArchiveGridRules.h"
#include "Mirvak/archive/ArchiveThumbnailView.h"
#include "Mirvak/archive/ArchiveWorkspaceBadges.h"
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace mirvak {

namespace {

// Both detailsHeight and paint read these figures, which keeps the measured height and the drawn
// lines in step.
constexpr double padding = 12;
constexpr double lineSpacing = 6;
constexpr double iconSide = 12;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Replaces whatever alpha the colour already has instead of multiplying it, so a translucent
// palette role ends up with exactly this opacity. The clamp keeps setAlphaF within its valid
// range.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

// Lightness runs from 0 to 255, so a window colour in the lower half counts as a dark scheme.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor secondaryColor(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

QColor toneColor(ArchiveGridRules::Tone tone, const QPalette& palette) {
    return tone == ArchiveGridRules::Tone::accent ? palette.color(QPalette::Highlight) : secondaryColor(palette);
}

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// Tinted symbols are drawn for every card on every paint: render each
// (symbol, size, colour, scale) once. The set of keys is small.
QPixmap symbolPixmap(const char* symbol, int side, qreal ratio, const QColor& color) {
    // One cache per thread, so no lock is needed. Entries are never dropped, and the colour is
    // part of the key with its alpha, so a theme change adds new pixmaps beside the old ones and
    // cannot return a stale tint. Returning by value is cheap because QPixmap shares its data.
    thread_local std::map<std::tuple<std::string, int, qreal, QRgb>, QPixmap> cache;
    const auto key = std::make_tuple(std::string(symbol), side, ratio, color.rgba());
    auto found = cache.find(key);
    if (found == cache.end()) {
        found = cache.emplace(key, SymbolIcon::tinted(symbol, side, ratio, color)).first;
    }
    return found->second;
}

// Asked by detailsHeight and by paint, so the line for the marks is reserved exactly when it is
// drawn.
bool hasBadges(const MeetingWorkspaceMetadata& marks) { return marks.isFavorite || marks.reviewLater || !marks.tags.empty(); }

// Up to two lines of `text` in `font` within `width`, the second elided.
void drawTwoLines(QPainter& painter, const QString& text, const QFont& font, const QRectF& box) {
    // Only the first line is laid out, to learn where the text breaks at this width; everything
    // after the break is drawn as one elided line below it. Empty text gives no valid line, and
    // then the first line is the empty text and there is no rest.
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    QString firstLine = text;
    QString rest;
    if (first.isValid()) {
        first.setLineWidth(box.width());
        firstLine = text.mid(first.textStart(), first.textLength());
        rest = text.mid(first.textStart() + first.textLength());
    }
    layout.endLayout();
    painter.setFont(font);
    painter.drawText(QRectF(box.left(), box.top(), box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(firstLine.trimmed(), Qt::ElideRight, box.width()));
    // A remainder of nothing but spaces draws no second line; the caller still leaves room for
    // two.
    if (!rest.trimmed().isEmpty()) {
        painter.drawText(QRectF(box.left(), box.top() + metrics.height(), box.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(rest.trimmed(), Qt::ElideRight, box.width()));
    }
}

// A caption line, with a symbol in front when given; returns its width.
double drawLine(QPainter& painter, const char* symbol, const QString& text, const QFont& font, const QColor& color,
                double x, double y, double width) {
    const QFontMetricsF metrics(font);
    // The same maximum as the caption height in detailsHeight, so a font smaller than the icon
    // does not let the icon overlap the next line.
    const double height = std::max(metrics.height(), iconSide);
    double textX = x;
    if (symbol) {
        // The symbol is rendered for the device's pixel ratio, then drawn into a rectangle of 12
        // logical pixels, which keeps it sharp on high-density screens.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap icon = symbolPixmap(symbol, static_cast<int>(iconSide), ratio, color);
        // Without a usable pixmap the text starts at x, leaving no gap where the symbol would have
        // been.
        if (!icon.isNull()) {
            painter.drawPixmap(QRectF(x, y + (height - iconSide) / 2, iconSide, iconSide), icon, QRectF(icon.rect()));
            textX += iconSide + 5;
        }
    }
    painter.setFont(font);
    painter.setPen(color);
    // The symbol may already have used more than the given width; the maximum stops the elision
    // width from going negative.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, x + width - textX));
    painter.drawText(QRectF(textX, y, x + width - textX, height), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // Counts the symbol and its gap as well as the text as shown after elision. A symbol with
    // empty text returns 12 + 5 = 17.
    return textX - x + metrics.horizontalAdvance(shown);
}

} // namespace

// The headline keeps the base size and changes only its weight; the caption and badge fonts get
// their size from the text style.
ArchiveGridCard::Fonts ArchiveGridCard::Fonts::from(const QFont& base) {
    Fonts fonts;
    fonts.base = base;
    fonts.headline = base;
    fonts.headline.setWeight(QFont::DemiBold);
    fonts.caption = textFont(base, TextStyle::caption);
    fonts.captionMedium = textFont(base, TextStyle::caption, QFont::Medium);
    fonts.badge = textFont(base, TextStyle::caption2, QFont::DemiBold);
    return fonts;
}

// Adds up the lines in the order paint draws them, with a line spacing before each one after the
// title. With a headline height of 18, both caption heights 14 and no optional lines it is 12 + 36
// + 6 + 14 + 6 + 14 + 12 = 100; an attendee line adds 6 + 14 and makes it 120.
double ArchiveGridCard::detailsHeight(const ArchiveEntry& entry, const MeetingWorkspaceMetadata& marks,
                                      const Fonts& fonts, std::size_t uploads) {
    const double caption = std::max(lineHeight(fonts.caption), iconSide);
    double height = padding + 2 * lineHeight(fonts.headline);
    if (ArchiveEntryPresentation::calendarEventLine(entry)) {
        height += lineSpacing + caption;
    }
    if (!entry.attendeesText().empty()) {
        height += lineSpacing + caption;
    }
    if (hasBadges(marks)) {
        height += lineSpacing + caption;
    }
    height += lineSpacing + lineHeight(fonts.captionMedium); // start
    height += lineSpacing + caption;                         // duration and provider
    height += static_cast<double>(uploads) * (lineSpacing + CloudJobStatusLabel::lineHeight(fonts.base));
    return height + padding;
}

// Red and orange have a brighter shade for dark schemes and a deeper one for light schemes. The
// secondary case leaves the switch and takes the palette's muted colour.
QColor ArchiveGridCard::badgeTextColor(SessionState state, const QPalette& palette) {
    const bool dark = isDark(palette);
    switch (ArchiveGridRules::badgeColor(state)) {
    case ArchiveGridRules::BadgeColor::red:
        return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xE0, 0x2A, 0x1F);
    case ArchiveGridRules::BadgeColor::orange:
        return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xD9, 0x7A, 0x00);
    case ArchiveGridRules::BadgeColor::secondary:
        break;
    }
    return secondaryColor(palette);
}

void ArchiveGridCard::paint(QPainter& painter, const QRectF& rect, const QWidget& style, const Fonts& fonts) const {
    const QPalette& palette = style.palette();
    // Returning before save() keeps the painter's save and restore calls balanced.
    if (!entry) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const ArchiveGridRules::CardStyle look = ArchiveGridRules::cardStyle(isSelected, isHovered);
    const double radius = ArchiveGridRules::cornerRadius;
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, withAlpha(toneColor(look.background, palette), look.backgroundOpacity));
    // The clip gives the poster tile the card's rounded top corners, since the tile itself is
    // handed over as a plain rectangle. It stays on until the border is drawn.
    painter.setClipPath(shape);

    // The poster tile, 16:9 across the card.
    const QColor secondary = secondaryColor(palette);
    const QRectF tile(rect.left(), rect.top(), rect.width(), thumbnailHeight(rect.width()));
    ArchiveThumbnailView::paint(painter, tile, style, *entry, thumbnail, thumbnailLoaded);

    // The state badge: a capsule on a translucent fill, top right.
    {
        const QFontMetricsF metrics(fonts.badge);
        const QString text = qt(entry->statusText());
        // 7 pixels of room on either side of the text and 3 above and below. A text 50 wide and 13
        // high gives a badge of 64 by 19, whose corner radius of 9.5 makes the ends half circles.
        const QSizeF size(metrics.horizontalAdvance(text) + 14, metrics.height() + 6);
        const QRectF badge(tile.right() - 8 - size.width(), tile.top() + 8, size.width(), size.height());
        QPainterPath capsule;
        capsule.addRoundedRect(badge, size.height() / 2, size.height() / 2);
        painter.fillPath(capsule, withAlpha(palette.color(QPalette::Window), 0.82));
        painter.setFont(fonts.badge);
        painter.setPen(badgeTextColor(entry->meeting.state, palette));
        painter.drawText(badge, Qt::AlignCenter, text);
    }

    // The details column.
    const double x = rect.left() + padding;
    const double width = rect.width() - 2 * padding;
    // From here y is the top of the next free line. Optional lines advance it only when they are
    // drawn, as detailsHeight counts them.
    double y = tile.bottom() + padding;
    painter.setPen(palette.color(QPalette::WindowText));
    drawTwoLines(painter, qt(entry->displayTitle()), fonts.headline, QRectF(x, y, width, 2 * lineHeight(fonts.headline)));
    y += 2 * lineHeight(fonts.headline);
    const double caption = std::max(lineHeight(fonts.caption), iconSide);
    if (const std::optional<std::string> event = ArchiveEntryPresentation::calendarEventLine(*entry)) {
        y += lineSpacing;
        drawLine(painter, "calendar", qt(*event), fonts.caption, secondary, x, y, width);
        y += caption;
    }
    if (const std::string attendees = entry->attendeesText(); !attendees.empty()) {
        y += lineSpacing;
        drawLine(painter, nullptr, qt(attendees), fonts.caption, secondary, x, y, width);
        y += caption;
    }
    if (hasBadges(marks)) {
        y += lineSpacing;
        double markX = x;
        // Each mark is a symbol with empty text, so it advances by the 17 that drawLine returns
        // plus 6. With both marks set the tags start 46 to the right of x and get the width that
        // is left.
        if (marks.isFavorite) {
            markX += drawLine(painter, "star.fill", QString(), fonts.caption, QColor(0xF5, 0xB7, 0x00), markX, y,
                              iconSide) +
                     6;
        }
        if (marks.reviewLater) {
            markX += drawLine(painter, "bookmark.fill", QString(), fonts.caption, secondary, markX, y, iconSide) + 6;
        }
        if (!marks.tags.empty()) {
            drawLine(painter, nullptr, ArchiveWorkspaceBadges::tagsText(marks.tags), fonts.caption, secondary, markX, y, x + width - markX);
        }
        y += caption;
    }
    y += lineSpacing;
    painter.setFont(fonts.captionMedium);
    painter.setPen(secondary);
    painter.drawText(QRectF(x, y, width, lineHeight(fonts.captionMedium)), Qt::AlignLeft | Qt::AlignVCenter,
                     qt(ArchiveEntryPresentation::format(entry->startedAt(), ArchiveEntryPresentation::DateForm::full)));
    y += lineHeight(fonts.captionMedium) + lineSpacing;
    // The duration may take half the width at most, so the provider keeps room. The provider
    // follows the drawn width: a duration text 40 wide takes 57 with its symbol, and the provider
    // starts at x + 69.
    const double durationWidth = drawLine(painter, "clock", qt(entry->durationText()), fonts.caption, secondary, x, y,
                                          width / 2);
    drawLine(painter, "video", qt(entry->providerText()), fonts.caption, secondary, x + durationWidth + 12, y,
             width - durationWidth - 12);
    y += caption;
    const int uploadLine = CloudJobStatusLabel::lineHeight(fonts.base);
    for (const CloudUploadJob& job : uploads) {
        y += lineSpacing;
        CloudJobStatusLabel::paint(painter, QRectF(x, y, width, uploadLine).toAlignedRect(), job, palette, fonts.base,
                                   painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        y += uploadLine;
    }

    // The border, stroked inside the edge.
    painter.setClipping(false);
    // Moving the path in by half the line width keeps the whole stroke inside the card. For a
    // selected card the line is 2, so the path is inset by 1 with radius 11, and the stroke's
    // outer edge falls on the card's own radius of 12.
    const double line = look.borderWidth;
    QPainterPath border;
    border.addRoundedRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                          radius - line / 2);
    QPen pen(withAlpha(toneColor(look.border, palette), look.borderOpacity), line);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.restore();
}

} // namespace mirvak
