#include "Mirvak/ui/HoverRowButton.h"

#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/FocusRing.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace mirvak {

HoverRowButton::HoverRowButton(const Theme& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {}

void HoverRowButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverRowButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovering_ || isDown()) {
        QColor wash = DashboardColors::quaternary(theme_);
        wash.setAlphaF(wash.alphaF() * 0.6f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, wash);
    }
    FocusRing::paintOver(painter, *this, 8);
}

} // namespace mirvak
