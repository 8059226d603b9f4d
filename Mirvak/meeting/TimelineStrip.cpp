/*
 * Draws the track and manages the marker buttons on it, which are replaced as a set and not moved.
 * A resize or a subclass calls relayout, which drops the old buttons and has placeMarkers make new
 * ones; each must come back through place to be shown and dropped the next time.
 */
#include "Mirvak/meeting/TimelineStrip.h"

#include "Mirvak/meeting/TimelineMarkerLayout.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace mirvak {

TimelineMarkerButton::TimelineMarkerButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(int(TimelineMarkerLayout::markerSize), int(TimelineMarkerLayout::markerSize));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TimelineMarkerButton::keyPressEvent(QKeyEvent* event) {
    // Space clicks a button already; Return seeks as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TimelineMarkerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5-point pen, so that the stroke stays inside the square.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
    // The painter may still have the ring's pen and brush, so paintMark has to set its own.
    paintMark(painter);
}

TimelineStrip::TimelineStrip(const QString& accessibleName, QWidget* parent) : QWidget(parent) {
    setAccessibleName(accessibleName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(stripHeight);
}

QSize TimelineStrip::sizeHint() const {
    return {240, stripHeight};
}

QSize TimelineStrip::minimumSizeHint() const {
    return {0, stripHeight};
}

void TimelineStrip::relayout() {
    for (QAbstractButton* button : buttons_) {
        // Hidden now but deleted later, because a click on one of these buttons may have led here
        // and its handler is still running.
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    placeMarkers(width());
    update();
}

void TimelineStrip::place(QAbstractButton* button, double offset) {
    button->move(int(std::lround(offset)), (height() - button->height()) / 2);
    // A child added to a parent that is already visible stays hidden until shown.
    button->show();
    buttons_.push_back(button);
}

void TimelineStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void TimelineStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.12);
    // In a strip 24 points high the track runs from 10.5 to 13.5.
    const QRectF bar(0, (height() - trackHeight) / 2, width(), trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, trackHeight / 2, trackHeight / 2);
}

} // namespace mirvak
