/*
 * Turns an on/off state into a delayed fade. Activation goes through startWait() to schedule_,
 * whose callback ends in setShown(true), while deactivation calls setShown(false) directly.
 * generation_ ties the two paths together: a new wait or a deactivation raises it, so an earlier
 * callback that still fires finds a different number and does nothing.
 */
#include "Mirvak/ui/DelayedLoadingPresence.h"

#include "Mirvak/ui/OpacityFade.h"

#include <QGridLayout>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

namespace mirvak {

DelayedLoadingPresence::DelayedLoadingPresence(std::chrono::milliseconds delay, const Content& content,
                                               QWidget* parent, Schedule schedule)
    : QWidget(parent), delay_(delay), schedule_(std::move(schedule)) {
    setObjectName("delayedLoadingPresence");
    if (!schedule_) {
        schedule_ = [this](std::chrono::milliseconds wait, std::function<void()> action) {
            // The widget is the timer's context object, so Qt drops the call if the widget is
            // destroyed first.
            QTimer::singleShot(wait, Qt::PreciseTimer, this, std::move(action));
        };
    }
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = content(this);
    // Without an alignment a content of fixed size sits in the centre and
    // one that grows (a loading bar) takes the whole width.
    layout->addWidget(content_, 0, 0);
    // Matches the initial shown_ of false: setShown(false) would return early and never hide it.
    content_->hide();
    fade_ = new OpacityFade(content_, std::chrono::milliseconds(180));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool DelayedLoadingPresence::isFading() const { return fade_->isFading(); }

void DelayedLoadingPresence::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (!active) {
        ++generation_;
        setShown(false);
        return;
    }
    startWait();
}

void DelayedLoadingPresence::startWait() {
    // Waits are outdated, not stopped: on, off and on again gives generations 1, 2 and 3, so the
    // first callback compares 1 with 3 and shows nothing.
    const std::uint64_t generation = ++generation_;
    QPointer<DelayedLoadingPresence> self(this);
    schedule_(delay_, [self, generation] {
        if (self && self->generation_ == generation) {
            self->setShown(true);
        }
    });
}

void DelayedLoadingPresence::hideEvent(QHideEvent* event) {
    // Leaving the screen cancels the wait; coming back waits afresh.
    if (active_ && !shown_) {
        ++generation_;
    }
    QWidget::hideEvent(event);
}

void DelayedLoadingPresence::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (active_ && !shown_ && !event->spontaneous()) {
        startWait();
    }
}

void DelayedLoadingPresence::setShown(bool shown) {
    // Going inactive during the wait finds shown_ still false, so no fade-out starts for content
    // that never appeared.
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    fade_->setPresent(shown);
}

} // namespace mirvak
