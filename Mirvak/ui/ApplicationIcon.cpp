#include "Mirvak/ui/ApplicationIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace mirvak {

namespace {

QPixmap drawn(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = size;
    // A dark rounded tile, a light ring and the red recording dot: legible
    // on light and dark panels alike, down to 16 pixels.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
    painter.fillPath(tile, QColor(0x26, 0x2b, 0x33));
    const QPointF centre(side / 2, side / 2);
    painter.setPen(QPen(QColor(0xf2, 0xf2, 0xf2), std::max(1.0, side * 0.07)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, side * 0.32, side * 0.32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe5, 0x39, 0x35));
    painter.drawEllipse(centre, side * 0.2, side * 0.2);
    return pixmap;
}

} // namespace

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(drawn(size));
    }
    return icon;
}

} // namespace mirvak
