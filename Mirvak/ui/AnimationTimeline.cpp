#include "Mirvak/ui/AnimationTimeline.h"

#include "Mirvak/ui/MotionPreference.h"

#include <QDateTime>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace mirvak {
namespace {

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr double referenceDate = 978307200.0;

} // namespace

AnimationTimeline::AnimationTimeline(QWidget* view, bool followsReduceMotion)
    : QObject(view), view_(view), followsReduceMotion_(followsReduceMotion), timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, view_, [this] { view_->update(); });
    view_->installEventFilter(this);
    if (followsReduceMotion_) {
        MotionPreference::observe(this, [this](bool) {
            update();
            view_->update();
        });
    }
    update();
}

double AnimationTimeline::now() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDate;
}

bool AnimationTimeline::isRunning() const {
    return timer_->isActive();
}

bool AnimationTimeline::isStill() const {
    return followsReduceMotion_ && MotionPreference::reduceMotion();
}

bool AnimationTimeline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // Qt settles the visibility before it sends either event.
        update();
    }
    return false;
}

void AnimationTimeline::update() {
    const bool runs = view_->isVisible() && !isStill();
    if (runs == timer_->isActive()) {
        return;
    }
    if (runs) {
        const QScreen* screen = view_->screen();
        const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
        timer_->start(std::max(1, static_cast<int>(std::lround(1000.0 / rate))));
    } else {
        timer_->stop();
    }
}

} // namespace mirvak
