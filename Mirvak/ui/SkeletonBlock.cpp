/*
 * Sizes a widget in whole pixels round a shape that may have fractional sides, and draws that
 * shape through paintShapes, which takes the painter and brush from its caller so that other code
 * can draw the same outline.
 */
#include "Mirvak/ui/SkeletonBlock.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mirvak {

SkeletonBlock::SkeletonBlock(std::optional<double> width, double height, double cornerRadius, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), cornerRadius_(cornerRadius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rounded up so that the widget never cuts the shape: a height of 10.2 gets 11 pixels.
    const int h = static_cast<int>(std::ceil(height));
    if (width) {
        setFixedSize(static_cast<int>(std::ceil(*width)), h);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(h);
    }
}

QSize SkeletonBlock::sizeHint() const {
    return {static_cast<int>(std::ceil(width_.value_or(0))), static_cast<int>(std::ceil(height_))};
}

void SkeletonBlock::paintShape(QPainter& painter, const QRectF& rect, double cornerRadius, const QBrush& brush) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(path, brush);
}

void SkeletonBlock::paintShapes(QPainter& painter, const QBrush& brush) const {
    // A given width is used unrounded; without one the shape follows the widget's current width.
    paintShape(painter, QRectF(0, 0, width_.value_or(width()), height_), cornerRadius_, brush);
}

void SkeletonBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintShapes(painter, palette().color(QPalette::WindowText));
}

} // namespace mirvak
