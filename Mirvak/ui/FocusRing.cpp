#include "Mirvak/ui/FocusRing.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace mirvak {

namespace {

void drawRing(QPainter& painter, const QColor& colour, const QRectF& bounds, double radius, double inset) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, FocusRing::width));
    painter.setBrush(Qt::NoBrush);
    const double rounding = std::max(1.0, radius - (inset - FocusRing::width / 2));
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), rounding, rounding);
    painter.restore();
}

// Notes whether the user's last input was a key or a pointer. A modifier
// pressed alone says nothing: it is held for a click as often as for a key.
class InputFollower : public QObject {
public:
    explicit InputFollower(QObject* parent) : QObject(parent) {}

    bool keyLast = false;

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta &&
                key != Qt::Key_AltGr && key != Qt::Key_Super_L && key != Qt::Key_Super_R) {
                keyLast = true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            keyLast = false;
            break;
        default:
            break;
        }
        return false;
    }
};

InputFollower* follower = nullptr;

} // namespace

bool FocusRing::shows(const QWidget& control) {
    return control.hasFocus() && control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool FocusRing::shows(const QStyleOption& option) {
    return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

FocusRing::OnFill FocusRing::whileChecked() {
    return [](const QWidget& control) -> std::optional<QColor> {
        const auto* button = qobject_cast<const QAbstractButton*>(&control);
        if (!button || !button->isChecked()) {
            return std::nullopt;
        }
        return control.palette().color(QPalette::Active, QPalette::HighlightedText);
    };
}

void FocusRing::paint(QPainter& painter, const QPalette& palette, const QRectF& bounds, double radius,
                      bool onHighlight) {
    // The active group's: a window in the background keeps its ring.
    if (onHighlight) {
        paintOnFill(painter, palette.color(QPalette::Active, QPalette::HighlightedText), bounds, radius);
        return;
    }
    // Inset by half the pen, so that the ring lies inside the bounds.
    drawRing(painter, palette.color(QPalette::Active, QPalette::Highlight), bounds, radius, width / 2);
}

void FocusRing::paintOnFill(QPainter& painter, const QColor& text, const QRectF& fill, double radius) {
    // A pen further in than on the window, so that the fill frames it.
    drawRing(painter, text, fill, radius, width / 2 + width);
}

void FocusRing::paintOver(QPainter& painter, const QWidget& control, double radius) {
    if (shows(control)) {
        paint(painter, control.palette(), QRectF(control.rect()), radius);
    }
}

void FocusRing::install(QWidget* control, double radius, QWidget* surface, OnFill onFill) {
    if (!control) {
        return;
    }
    // Once per control: a look applied again on every refresh may ask again,
    // a new look with a fill of another colour.
    for (QObject* child : control->children()) {
        if (auto* ring = dynamic_cast<FocusRing*>(child)) {
            if (onFill) {
                ring->onFill_ = std::move(onFill);
            }
            return;
        }
    }
    auto* ring = new FocusRing(control, surface ? surface : control, radius, std::move(onFill));
    ring->surface_->installEventFilter(ring);
    if (ring->surface_ != control) {
        control->installEventFilter(ring);
    }
}

void FocusRing::give(QWidget* control) {
    if (!control) {
        return;
    }
    // Set before the focus moves: the control repaints as it takes it.
    if (lastInputWasKey()) {
        control->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
    }
    if (control->hasFocus()) {
        control->update();
        return;
    }
    control->setFocus(Qt::OtherFocusReason);
}

void FocusRing::followInput(QCoreApplication& application) {
    if (follower && follower->parent() == &application) {
        return;
    }
    follower = new InputFollower(&application);
    QObject::connect(follower, &QObject::destroyed, [] { follower = nullptr; });
    application.installEventFilter(follower);
}

bool FocusRing::lastInputWasKey() { return follower && follower->keyLast; }

FocusRing::FocusRing(QWidget* control, QWidget* surface, double radius, OnFill onFill)
    : QObject(control), control_(control), surface_(surface), radius_(radius), onFill_(std::move(onFill)) {}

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
        const QRectF bounds(surface_->rect());
        if (const std::optional<QColor> text = onFill_ ? onFill_(*control_) : std::nullopt) {
            paintOnFill(painter, *text, bounds, radius_);
        } else {
            paint(painter, control_->palette(), bounds, radius_);
        }
    }
    return true;
}

} // namespace mirvak
