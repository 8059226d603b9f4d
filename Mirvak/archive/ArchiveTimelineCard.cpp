/*
 * Lays one meeting out as a card of a given width and draws it. make() gathers the texts, wraps
 * the title and description to the column beside the poster frame and adds up the height row by
 * row; paint() then walks down the same rows with the same line heights and gaps. The two must
 * change together, and paint() needs the fonts make() measured with, or the text no longer fits
 * the height the card reports. Fonts::of() and Look::of() derive the type sizes and colours that
 * the day headings share.
 */
#include "Mirvak/archive/ArchiveTimelineCard.h"

#include "Mirvak/cloud-views/CloudJobStatusLabel.h"

#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/archive/ArchiveThumbnailView.h"
#include "Mirvak/archive/ArchiveWorkspaceBadges.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace mirvak {

namespace {

// Rounded up to whole pixels, so make() and paint() add the same integers; a spacing of 16.3 takes
// 17.
int lineHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).lineSpacing()));
}

// A symbol and its label on one line, as the meta row shows them; returns
// the width used.
double drawLabel(QPainter& painter, QPointF origin, const char* symbol, const QString& text, const QFont& font,
                 const QColor& color, double maxWidth) {
    const QFontMetricsF metrics(font);
    // The icon is nine tenths of the text height and centred in it: a height of 20 gives a side of
    // 18, placed one pixel down.
    const int side = static_cast<int>(std::round(metrics.height() * 0.9));
    double x = origin.x();
    // Rendered for the device's pixel ratio, so it stays sharp on scaled screens. A null pixmap
    // takes no room and the text starts at the origin.
    const QPixmap icon = SymbolIcon::tinted(symbol, side, painter.device()->devicePixelRatioF(), color);
    if (!icon.isNull()) {
        painter.drawPixmap(QRectF(x, origin.y() + (metrics.height() - side) / 2, side, side), icon,
                           QRectF(icon.rect()));
        x += side + 5;
    }
    painter.setFont(font);
    painter.setPen(color);
    // The icon and its gap count against maxWidth and the text gets the rest; the bound of 0 keeps
    // that rest from turning negative.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, maxWidth - (x - origin.x())));
    painter.drawText(QPointF(x, origin.y() + metrics.ascent()), shown);
    // Measured after shortening, so a caller can place the next item right behind what was drawn.
    return x - origin.x() + metrics.horizontalAdvance(shown);
}

} // namespace

ArchiveTimelineCard::Fonts ArchiveTimelineCard::Fonts::of(const QFont& base) {
    Fonts fonts;
    fonts.base = base;
    // A font sized in pixels reports -1 points, and setPointSizeF() needs a positive value, so 10
    // stands in; from 10 the caption becomes 8.6 and the headline 10.8.
    const double size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    fonts.caption = base;
    fonts.caption.setPointSizeF(size * 0.86);
    // Copied once the caption has its size, so the two differ in weight alone.
    fonts.captionMedium = fonts.caption;
    fonts.captionMedium.setWeight(QFont::Medium);
    fonts.headline = base;
    fonts.headline.setPointSizeF(size * 1.08);
    fonts.headline.setWeight(QFont::DemiBold);
    fonts.callout = base;
    fonts.callout.setPointSizeF(size * 0.95);
    fonts.title3 = base;
    fonts.title3.setPointSizeF(size * 1.3);
    fonts.title3.setWeight(QFont::DemiBold);
    return fonts;
}

ArchiveTimelineCard::Look ArchiveTimelineCard::Look::of(const QPalette& palette) {
    Look look;
    look.primary = palette.color(QPalette::WindowText);
    look.secondary = look.primary;
    look.secondary.setAlphaF(0.62f);
    // Read from the active colour group, so the accent does not change when the window loses
    // focus.
    look.accent = palette.color(QPalette::Active, QPalette::Highlight);
    look.quaternaryFill = look.primary;
    look.quaternaryFill.setAlphaF(0.1f);
    // Lightness runs from 0 to 255; a window colour in the lower half counts as a dark theme and
    // gets the lighter grey.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    look.secondaryFill = dark ? QColor(152, 152, 157) : QColor(118, 118, 124);
    look.favorite = QColor(0xE8, 0xB3, 0x00);
    return look;
}

ArchiveTimelineCard ArchiveTimelineCard::make(const ArchiveEntry& entry, const std::optional<std::string>& description,
                                              const ArchiveWorkspaceModel* workspace, int width, const Fonts& fonts,
                                              std::vector<CloudUploadJob> uploads) {
    ArchiveTimelineCard card;
    card.uploads_ = std::move(uploads);
    card.width_ = width;
    // The room for text: a width of 800 leaves 800 - 32 - 148 - 18 = 602, the column paint() works
    // out again. The floor of 40 keeps a width to wrap to on a very narrow card.
    const double column = std::max(40, width - 2 * padding - thumbnailWidth - columnGap);
    card.time_ = QString::fromStdString(
        ArchiveEntryPresentation::format(entry.startedAt(), ArchiveEntryPresentation::DateForm::time));
    card.status_ = QString::fromStdString(entry.statusText());
    card.title_ = wrappedLines(QString::fromStdString(entry.displayTitle()), fonts.headline, column, 2);
    if (const auto event = ArchiveEntryPresentation::calendarEventLine(entry)) {
        card.eventLine_ = QString::fromStdString(*event);
    }
    card.attendees_ = QString::fromStdString(entry.attendeesText());
    // Without a workspace the marks keep their defaults, so their row is neither measured nor
    // drawn.
    if (workspace) {
        const MeetingWorkspaceMetadata marks = workspace->document().metadata(entry.id());
        card.favorite_ = marks.isFavorite;
        card.reviewLater_ = marks.reviewLater;
        card.tags_ = ArchiveWorkspaceBadges::tagsText(marks.tags);
    }
    // Kept unwrapped for accessibleText() and descriptionLine(); the wrapped copy made from it is
    // what gets drawn.
    card.descriptionLine_ = QString::fromStdString(description ? *description : entry.sourcesText());
    card.description_ = wrappedLines(card.descriptionLine_, fonts.callout, column, 2);
    card.duration_ = QString::fromStdString(entry.durationText());
    card.provider_ = QString::fromStdString(entry.providerText());

    const int caption = lineHeight(fonts.caption);
    // From here each term stands for one row of paint(): its line height and the gap above it. An
    // optional row adds nothing under the same condition that makes paint() skip it.
    int details = lineHeight(fonts.captionMedium);
    details += itemSpacing + static_cast<int>(card.title_.size()) * lineHeight(fonts.headline);
    details += card.eventLine_.isEmpty() ? 0 : itemSpacing + caption;
    details += card.attendees_.isEmpty() ? 0 : itemSpacing + caption;
    details += card.favorite_ || card.reviewLater_ || !card.tags_.isEmpty() ? itemSpacing + caption : 0;
    details += itemSpacing + static_cast<int>(card.description_.size()) * lineHeight(fonts.callout);
    details += itemSpacing + 2 + caption;
    // Counts the member, since the parameter was moved from at the top.
    details += static_cast<int>(card.uploads_.size()) * (itemSpacing + CloudJobStatusLabel::lineHeight(fonts.base));
    // The taller of frame and text decides: with 80 pixels of text the frame's 96 wins and the
    // card is 128 high.
    card.height_ = 2 * padding + std::max(thumbnailHeight, details);
    return card;
}

QString ArchiveTimelineCard::accessibleText() const {
    QStringList parts{time_, status_, title_.join(' ')};
    for (const QString& optional : {eventLine_, attendees_}) {
        if (!optional.isEmpty()) {
            parts << optional;
        }
    }
    if (favorite_) {
        parts << "Favorite";
    }
    if (reviewLater_) {
        parts << "Review later";
    }
    if (!tags_.isEmpty()) {
        parts << tags_;
    }
    parts << descriptionLine_ << duration_ << provider_;
    return parts.join(", ");
}

void ArchiveTimelineCard::paint(QPainter& painter, const QWidget& style, const Look& look, const Fonts& fonts,
                                const ArchiveEntry& entry, const QImage* thumbnail, bool loaded, bool hovered) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel, so the one-pixel border covers whole pixels and stays inside the
    // card: a width of 800 runs from 0.5 to 799.5.
    const QRectF face(0.5, 0.5, width_ - 1, height_ - 1);
    QPainterPath outline;
    outline.addRoundedRect(face, cornerRadius, cornerRadius);
    QColor background = hovered ? look.accent : look.secondaryFill;
    background.setAlphaF(hovered ? 0.07f : 0.055f);
    painter.fillPath(outline, background);
    QColor border = hovered ? look.accent : look.secondaryFill;
    border.setAlphaF(hovered ? 0.30f : 0.12f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);

    // The poster frame, its 148-by-96 frame clipped to rounded corners.
    const QRectF frame(padding, padding, thumbnailWidth, thumbnailHeight);
    // This inner save confines the rounded clip to the poster frame; without its restore the text
    // column would be clipped away.
    painter.save();
    QPainterPath rounded;
    rounded.addRoundedRect(frame, 9, 9);
    painter.setClipPath(rounded);
    ArchiveThumbnailView::paint(painter, frame, style, entry, thumbnail, loaded);
    painter.restore();

    const double left = padding + thumbnailWidth + columnGap;
    const double column = width_ - padding - left;
    double y = padding;
    const auto text = [&painter](const QFont& font, const QColor& color, const QString& line, double x, double top,
                                 double width) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        // `top` is the upper edge of the line, while drawText() wants the baseline, hence the
        // ascent.
        painter.drawText(QPointF(x, top + metrics.ascent()), metrics.elidedText(line, Qt::ElideRight, width));
    };

    // Top row: start time, then the status at the trailing end.
    const QFontMetricsF captionMetrics(fonts.caption);
    const double statusWidth = captionMetrics.horizontalAdvance(status_);
    text(fonts.captionMedium, look.secondary, time_, left, y, column - statusWidth - 8);
    // The spare pixel keeps the status from being shortened when its text fills the space exactly.
    text(fonts.caption, look.secondary, status_, left + column - statusWidth, y, statusWidth + 1);
    y += lineHeight(fonts.captionMedium) + itemSpacing;

    for (const QString& line : title_) {
        text(fonts.headline, look.primary, line, left, y, column);
        y += lineHeight(fonts.headline);
    }
    const int caption = lineHeight(fonts.caption);
    if (!eventLine_.isEmpty()) {
        y += itemSpacing;
        drawLabel(painter, QPointF(left, y), "calendar", eventLine_, fonts.caption, look.secondary, column);
        y += caption;
    }
    if (!attendees_.isEmpty()) {
        y += itemSpacing;
        text(fonts.caption, look.secondary, attendees_, left, y, column);
        y += caption;
    }
    // The marks share one line: x moves past each one drawn, and the next may use only what is
    // left of the column.
    if (favorite_ || reviewLater_ || !tags_.isEmpty()) {
        y += itemSpacing;
        double x = left;
        if (favorite_) {
            text(fonts.caption, look.favorite, QString::fromUtf8("★"), x, y, column);
            x += captionMetrics.horizontalAdvance(QString::fromUtf8("★")) + 6;
        }
        if (reviewLater_) {
            x += drawLabel(painter, QPointF(x, y), "bookmark.fill", "Review later", fonts.caption, look.secondary,
                           column - (x - left)) +
                 6;
        }
        if (!tags_.isEmpty()) {
            text(fonts.caption, look.secondary, tags_, x, y, column - (x - left));
        }
        y += caption;
    }
    y += itemSpacing;
    for (const QString& line : description_) {
        text(fonts.callout, look.secondary, line, left, y, column);
        y += lineHeight(fonts.callout);
    }
    y += itemSpacing + 2;
    // The width the duration took puts the provider 14 pixels behind it and shortens the
    // provider's room by the same amount.
    const double used = drawLabel(painter, QPointF(left, y), "clock", duration_, fonts.caption, look.secondary, column);
    drawLabel(painter, QPointF(left + used + 14, y), "video", provider_, fonts.caption, look.secondary,
              column - used - 14);
    y += caption;
    const int uploadLine = CloudJobStatusLabel::lineHeight(fonts.base);
    for (const CloudUploadJob& job : uploads_) {
        y += itemSpacing;
        CloudJobStatusLabel::paint(painter, QRectF(left, y, column, uploadLine).toAlignedRect(), job, style.palette(),
                                   fonts.base, style.devicePixelRatioF());
        y += uploadLine;
    }
    painter.restore();
}

} // namespace mirvak
