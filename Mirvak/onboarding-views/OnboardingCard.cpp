/*
 * Paints a rounded, borderless panel behind the widget's children, reading the fill from the
 * palette at each paint so that no colour is stored here.
 */
#include "Mirvak/onboarding-views/OnboardingCard.h"

#include "Mirvak/onboarding-views/OnboardingLooks.h"

#include <QPainter>

namespace mirvak {

OnboardingCard::OnboardingCard(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void OnboardingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = OnboardingLooks::quaternaryFill(palette());
    // Scales the alpha: 0.26 becomes 0.104 on a dark palette, 0.13 becomes 0.052 on a light one.
    fill.setAlphaF(fill.alphaF() * 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

} // namespace mirvak
