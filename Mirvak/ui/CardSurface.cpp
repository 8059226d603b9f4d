#include "Mirvak/ui/CardSurface.h"

#include "Mirvak/ui/DashboardColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>
#include <tuple>

namespace mirvak {

namespace {

constexpr qreal surfaceRadius = CardSurface::radius;
// The corner square of the cached surface: the radius, the border and a
// margin, so that the tile's middle row and column are straight edge.
constexpr int surfaceCorner = 16;

void paintSurfacePath(QPainter& painter, const QRectF& shape, const QColor& fill, const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The border is stroked inside the edge.
    path.addRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), surfaceRadius, surfaceRadius);
    painter.fillPath(path, fill);
    // Half a pixel would vanish on a screen at scale 1; one device pixel
    // is the thinnest line that shows.
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
    painter.restore();
}

// The smallest surface, drawn once for its colours and scale: a larger
// one is its corners, its edges stretched and a filled middle. Stroking
// a card-sized rounded shape on every paint cost most of a resize.
const QPixmap& surfaceTile(const QColor& fill, const QColor& border, int ratio) {
    static std::map<std::tuple<QRgb, QRgb, int>, QPixmap> tiles;
    const auto key = std::make_tuple(fill.rgba(), border.rgba(), ratio);
    auto found = tiles.find(key);
    if (found == tiles.end()) {
        if (tiles.size() > 32) {
            tiles.clear();
        }
        const int side = 2 * surfaceCorner + 1;
        QPixmap tile(side * ratio, side * ratio);
        tile.setDevicePixelRatio(ratio);
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        paintSurfacePath(painter, QRectF(0, 0, side, side), fill, border);
        painter.end();
        found = tiles.emplace(key, std::move(tile)).first;
    }
    return found->second;
}

} // namespace

void CardSurface::paint(QPainter& painter, const QRectF& shape, const Theme& theme) {
    const QColor fill = DashboardColors::controlBackground(theme);
    QColor border = DashboardColors::separator(theme);
    border.setAlphaF(border.alphaF() * 0.6f);
    const QRect whole = shape.toRect();
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int ratio = static_cast<int>(scale);
    const int side = 2 * surfaceCorner + 1;
    // Whole pixels at a whole scale, unrotated: anything else is drawn as
    // it is.
    if (QRectF(whole) != shape || ratio < 1 || ratio != scale || whole.width() < side || whole.height() < side ||
        painter.transform().type() > QTransform::TxTranslate) {
        paintSurfacePath(painter, shape, fill, border);
        return;
    }
    const QPixmap& tile = surfaceTile(fill, border, ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int c = surfaceCorner;
    const int middleWidth = whole.width() - 2 * c;
    const int middleHeight = whole.height() - 2 * c;
    // Source pieces in the tile's device pixels: 0..c, the one middle
    // pixel, c+1..side.
    const auto source = [&](int x, int y, int w, int h) { return QRect(x * ratio, y * ratio, w * ratio, h * ratio); };
    const int left = whole.left();
    const int top = whole.top();
    const int right = whole.right() + 1 - c;
    const int bottom = whole.bottom() + 1 - c;
    painter.drawPixmap(QRect(left, top, c, c), tile, source(0, 0, c, c));
    painter.drawPixmap(QRect(right, top, c, c), tile, source(c + 1, 0, c, c));
    painter.drawPixmap(QRect(left, bottom, c, c), tile, source(0, c + 1, c, c));
    painter.drawPixmap(QRect(right, bottom, c, c), tile, source(c + 1, c + 1, c, c));
    painter.drawPixmap(QRect(left + c, top, middleWidth, c), tile, source(c, 0, 1, c));
    painter.drawPixmap(QRect(left + c, bottom, middleWidth, c), tile, source(c, c + 1, 1, c));
    painter.drawPixmap(QRect(left, top + c, c, middleHeight), tile, source(0, c, c, 1));
    painter.drawPixmap(QRect(right, top + c, c, middleHeight), tile, source(c + 1, c, c, 1));
    painter.fillRect(QRect(left + c, top + c, middleWidth, middleHeight), fill);
    painter.restore();
}

} // namespace mirvak
