/*
 * Draws a speaker's badge in layers, from the background disc through tint and ring to the
 * initials. The key alone picks the colour and the name alone the letters, so renaming a speaker
 * keeps the colour.
 */
#include "Mirvak/review/SpeakerAvatar.h"

#include "MirvakCore/archive/transcripts/SpeakerMonogram.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace mirvak {

namespace {

constexpr std::int64_t paletteSize = 8;

} // namespace

Theme::Rgb SpeakerAvatar::color(const Theme& theme, std::string_view key) {
    return theme.paletteColor(SpeakerMonogram::paletteIndex(key, paletteSize));
}

std::string SpeakerAvatar::initials(std::string_view name) {
    return SpeakerMonogram::initials(name);
}

void SpeakerAvatar::paint(QPainter& painter, const QRectF& box, const Theme& theme, std::string_view name,
                          std::string_view key, const QColor& controlBackground) {
    const Theme::Rgb rgb = color(theme, key);
    // A box that is not square gets a centred disc: 40 by 30 gives size 30, inset 5 at the left
    // and right.
    const double size = std::min(box.width(), box.height());
    const QRectF disc(box.center().x() - size / 2, box.center().y() - size / 2, size, size);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The base disc goes first because the tint is mostly transparent and would otherwise blend
    // with whatever lies behind.
    painter.setBrush(controlBackground);
    painter.drawEllipse(disc);
    painter.setBrush(Theme::toQColor(rgb, 0.16));
    painter.drawEllipse(disc);
    // Stroked inside its border: the ring's centre line lies a quarter
    // pixel inside the disc.
    QPen ring(Theme::toQColor(rgb, 0.35), 0.5);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));

    const QString text = QString::fromStdString(initials(name));
    QFont font = painter.font();
    font.setWeight(QFont::DemiBold);
    double pixelSize = size * 0.42;
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    // Long initials shrink rather than wrap, down to 60 %.
    const double room = size * 0.86;
    // At size 40 the font starts at 16.8 and the room is 34.4; a width of 43 scales it to 13.44,
    // set as 13. Rounding can leave the text too wide, so it is measured again, with the floor at
    // 10.08.
    for (int step = 0; step < 8; ++step) {
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        if (width <= room || pixelSize <= size * 0.42 * 0.6) {
            break;
        }
        pixelSize = std::max(size * 0.42 * 0.6, pixelSize * room / width);
        font.setPixelSize(std::max(1, qRound(pixelSize)));
    }
    painter.setFont(font);
    painter.setPen(Theme::toQColor(rgb));
    painter.drawText(disc, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

} // namespace mirvak
