#include "Mirvak/ui/BandedPainting.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace mirvak {
namespace {

// Calls `band` with each band of `area`, `rows` high, from the top; the
// last one may be shorter.
template <typename Band>
void forEachBand(const QRect& area, int rows, Band&& band) {
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        band(QRect(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top)));
    }
}

} // namespace

int BandedPainting::bandRows(const QPainter& painter) {
    const double scale = std::abs(painter.deviceTransform().m22());
    if (!(scale > 0)) {
        return deviceRows;
    }
    return std::max(1, static_cast<int>(std::floor(deviceRows / scale)));
}

void BandedPainting::draw(QPainter& painter, const QRect& area, const std::function<void()>& draw) {
    const int rows = bandRows(painter);
    if (area.height() <= rows || painter.deviceTransform().isRotating()) {
        draw();
        return;
    }
    forEachBand(area, rows, [&](const QRect& band) {
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        draw();
        painter.restore();
    });
}

void BandedPainting::drawThroughImages(QPainter& painter, const QRect& area,
                                       const std::function<void(QPainter&)>& draw) {
    const int rows = bandRows(painter);
    const QTransform transform = painter.deviceTransform();
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Only a move and the device's own pixel ratio keep an image of the
    // band as sharp as drawing on the device (a zoomed view would scale it).
    if (area.height() <= rows || !painter.device() || transform.type() > QTransform::TxScale ||
        !qFuzzyCompare(transform.m11(), ratio) || !qFuzzyCompare(transform.m22(), ratio)) {
        draw(painter);
        return;
    }
    QImage band(QSize(static_cast<int>(std::ceil(area.width() * ratio)), static_cast<int>(std::ceil(rows * ratio))),
                QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    forEachBand(area, rows, [&](const QRect& part) {
        band.fill(Qt::transparent);
        {
            QPainter onBand(&band);
            onBand.setRenderHints(painter.renderHints());
            onBand.setFont(painter.font());
            onBand.setPen(painter.pen());
            onBand.setBrush(painter.brush());
            onBand.translate(-part.topLeft());
            draw(onBand);
        }
        painter.drawImage(part.topLeft(), band, QRect(QPoint(0, 0), part.size() * ratio));
    });
}

void BandedPainting::fillRect(QPainter& painter, const QRect& rect, const QBrush& brush) {
    const int rows = bandRows(painter);
    if (rect.height() <= rows || painter.deviceTransform().isRotating()) {
        painter.fillRect(rect, brush);
        return;
    }
    forEachBand(rect, rows, [&](const QRect& band) { painter.fillRect(band, brush); });
}

} // namespace mirvak
