/*
 * Fills the widget's fixed square with an antialiased disc, without an outline, in the colour
 * given at construction.
 */
#include "Mirvak/ui/ColorDot.h"

#include <QPainter>

namespace mirvak {

ColorDot::ColorDot(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(8, 8); }

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace mirvak
