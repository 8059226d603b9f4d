/*
 * Fades a widget by animating a temporary opacity effect. `setPresent` records the wanted state
 * and starts from the opacity of the moment; `finish` removes the effect at the end and, after a
 * fade-out, hides the widget and calls `hidden_`.
 */
#include "Mirvak/ui/OpacityFade.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace mirvak {

OpacityFade::OpacityFade(QWidget* target, std::chrono::milliseconds duration, std::function<void()> hidden)
    : QObject(target), target_(target), hidden_(std::move(hidden)), animation_(new QPropertyAnimation(this)) {
    animation_->setPropertyName("opacity");
    animation_->setDuration(static_cast<int>(duration.count()));
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QPropertyAnimation::finished, this, [this] { finish(); });
    present_ = !target_->isHidden();
}

bool OpacityFade::isFading() const { return animation_->state() == QAbstractAnimation::Running; }

double OpacityFade::opacity() const {
    if (effect_) {
        return effect_->opacity();
    }
    return target_->isHidden() ? 0.0 : 1.0;
}

void OpacityFade::setPresent(bool present) {
    if (present == present_) {
        return;
    }
    present_ = present;
    // Read before `show()`: without an effect a hidden widget counts as 0, but once shown it would
    // count as 1 and the fade-in would be lost. A fade reversed at 0.4 goes on from 0.4.
    const double from = opacity();
    // Stopping midway does not emit `finished`, so a reversed fade-out neither hides the widget
    // nor calls `hidden_`.
    animation_->stop();
    if (present) {
        target_->show();
    }
    if (!effect_) {
        effect_ = new QGraphicsOpacityEffect(target_);
        target_->setGraphicsEffect(effect_);
    }
    effect_->setOpacity(from);
    animation_->setTargetObject(effect_);
    animation_->setStartValue(from);
    animation_->setEndValue(present ? 1.0 : 0.0);
    animation_->start();
}

void OpacityFade::finish() {
    // Deletes the effect: the widget draws as itself again.
    target_->setGraphicsEffect(nullptr);
    // The next `setPresent` makes a new effect when this is null.
    effect_ = nullptr;
    if (!present_) {
        target_->hide();
        if (hidden_) {
            hidden_();
        }
    }
}

} // namespace mirvak
