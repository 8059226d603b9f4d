#include "Mirvak/ui/FocusRing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace mirvak {

bool FocusRing::shows(const QWidget& control) {
    return control.hasFocus() && control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool FocusRing::shows(const QStyleOption& option) {
    return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

void FocusRing::paint(QPainter& painter, const QPalette& palette, const QRectF& bounds, double radius,
                      bool onHighlight) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The active group's: a window in the background keeps its ring.
    painter.setPen(
        QPen(palette.color(QPalette::Active, onHighlight ? QPalette::HighlightedText : QPalette::Highlight), width));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen, so that the ring lies inside the bounds; on
    // the highlight a pen further in, so that the fill frames it.
    const double inset = width / 2 + (onHighlight ? width : 0);
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void FocusRing::paintOver(QPainter& painter, const QWidget& control, double radius) {
    if (shows(control)) {
        paint(painter, control.palette(), QRectF(control.rect()), radius);
    }
}

void FocusRing::install(QWidget* control, double radius, QWidget* surface) {
    if (!control) {
        return;
    }
    // Once per control: a look applied again on every refresh may ask again.
    for (QObject* child : control->children()) {
        if (dynamic_cast<FocusRing*>(child) != nullptr) {
            return;
        }
    }
    auto* ring = new FocusRing(control, surface ? surface : control, radius);
    ring->surface_->installEventFilter(ring);
    if (ring->surface_ != control) {
        control->installEventFilter(ring);
    }
}

FocusRing::FocusRing(QWidget* control, QWidget* surface, double radius)
    : QObject(control), control_(control), surface_(surface), radius_(radius) {}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_ && surface_ != control_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        surface_->update();
        return false;
    }
    if (watched != surface_ || event->type() != QEvent::Paint || painting_) {
        return false;
    }
    // The surface paints itself first (through every other filter, as a
    // scroll area paints its viewport), then the ring goes over it.
    painting_ = true;
    QCoreApplication::sendEvent(surface_, event);
    painting_ = false;
    if (shows(*control_)) {
        QPainter painter(surface_);
        paint(painter, control_->palette(), QRectF(surface_->rect()), radius_);
    }
    return true;
}

} // namespace mirvak
