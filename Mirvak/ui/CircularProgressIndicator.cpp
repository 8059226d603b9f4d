/*
 * Draws a progress ring of fixed size: setProgress() stores a bounded value and total and asks for
 * a repaint, and paintEvent() turns their ratio into an arc over a fainter full ring. total_ stays
 * at least 1, so fraction() never divides by zero.
 */
#include "Mirvak/ui/CircularProgressIndicator.h"

#include <QPainter>

#include <algorithm>

namespace mirvak {

CircularProgressIndicator::CircularProgressIndicator(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter) {
    setObjectName("circularProgress");
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircularProgressIndicator::setProgress(qint64 value, qint64 total) {
    // The total is raised first because it is the clamp's upper bound: (5, 0) becomes 1 of 1, and
    // (-3, 10) becomes 0 of 10.
    total = std::max<qint64>(total, 1);
    value = std::clamp<qint64>(value, 0, total);
    if (value == value_ && total == total_) {
        return;
    }
    value_ = value;
    total_ = total;
    update();
}

double CircularProgressIndicator::fraction() const { return static_cast<double>(value_) / static_cast<double>(total_); }

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = std::max(2.0, diameter_ / 7.0);
    // A pen is centred on its path, so half its width is taken off each side to keep the ring
    // inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.18);
    painter.setPen(QPen(track, line));
    painter.drawEllipse(ring);
    // At zero the arc is left out, since its round caps could still show as a dot.
    if (value_ > 0) {
        QPen arc(palette().color(QPalette::Highlight), line);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts in sixteenths of a degree, anticlockwise from three
        // o'clock.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(fraction() * 360 * 16));
    }
}

} // namespace mirvak
