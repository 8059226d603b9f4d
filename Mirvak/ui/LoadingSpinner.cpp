/*
 * Draws the spokes from the clock alone: each repaint works out the leading spoke afresh from
 * `AnimationTimeline::now()`, so no angle is kept between frames.
 */
#include "Mirvak/ui/LoadingSpinner.h"

#include "Mirvak/ui/AnimationTimeline.h"

#include <QPainter>

#include <cmath>

namespace mirvak {

LoadingSpinner::LoadingSpinner(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), timeline_(new AnimationTimeline(this, false)) {
    setObjectName("loadingSpinner");
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LoadingSpinner::paintEvent(QPaintEvent*) {
    constexpr int spokes = 12;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = diameter_ / 2.0;
    // The fraction of the current second picks the spoke: 3.5 leaves 0.5, which gives spoke 6, and
    // 0.99 still gives 11.
    const int lead = static_cast<int>(std::fmod(AnimationTimeline::now(), 1.0) * spokes);
    QColor color = palette().color(QPalette::WindowText);
    QPen pen;
    pen.setWidthF(std::max(1.5, diameter_ / 9.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The leading spoke is the darkest; the ones behind it fade.
        const int behind = (lead - spoke + spokes) % spokes;
        // Alpha falls from 1.0 at the lead to 0.25 at the spoke 11 behind it; with the lead at 6,
        // that is spoke 7.
        color.setAlphaF(1.0 - 0.75 * behind / (spokes - 1.0));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * spoke / spokes);
        // The outer end stops half a pen width short, so that the round cap ends at the radius and
        // is not clipped.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + pen.widthF() / 2));
        painter.restore();
    }
}

} // namespace mirvak
