/*
 * Lays a spinner and a title out in one row, whose layout gives the widget its size, and paints
 * the rounded translucent background behind them.
 */
#include "Mirvak/ui/LoadingCapsule.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/LoadingSpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace mirvak {

LoadingCapsule::LoadingCapsule(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName("loadingCapsule");
    setAccessibleName(title);
    // Fixed both ways, a parent layout keeps the pill at its size hint and never stretches it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    spinner_ = new LoadingSpinner(14, this);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    auto* label = new QLabel(title, this);
    // A title with markup characters is shown as typed, not read as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont callout = textFont(label->font(), TextStyle::callout);
    label->setFont(callout);
    row->addWidget(label, 0, Qt::AlignVCenter);
}

void LoadingCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92);
    QPainterPath capsule;
    // The half-pixel inset keeps the 1-pixel outline inside the widget. A widget of 100 by 30
    // gives bounds of 99 by 29 and a radius of 14.5, so the ends are half circles.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, material);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.12);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(capsule);
}

} // namespace mirvak
