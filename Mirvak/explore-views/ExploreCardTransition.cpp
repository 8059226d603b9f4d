/*
 * Swaps one child card for another and drives the slide and fade between them. setCard starts a
 * move by noting the clock and showing the ticker; the ticker's paints call sample, which turns
 * elapsed time into spring progress for place, until finish deletes the old card and hides the
 * ticker. moving_ must be set before the first place of a move and cleared before the last,
 * because place chooses the card's position and opacity handling by it.
 */
#include "Mirvak/explore-views/ExploreCardTransition.h"

#include "Mirvak/ui/AnimationTimeline.h"
#include "Mirvak/ui/MotionPreference.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace mirvak {

// A transparent pixel that is shown only while a card moves: the frame
// clock repaints it at the display's rate, and each paint samples the
// spring. Hidden, it stops the clock.
class ExploreCardTransition::Ticker : public QWidget {
public:
    explicit Ticker(ExploreCardTransition* owner) : QWidget(owner), owner_(owner) {
        // The ticker is raised above the cards, so clicks on its pixel have to pass through.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(0, 0, 1, 1);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override { owner_->sample(); }

private:
    ExploreCardTransition* owner_;
};

namespace {

void setOpacity(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // A spring may overshoot: progress 1.02 would ask for 1.02 on the new card and -0.02 on the
    // leaving one.
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

// The card's height at `width`: what its layout asks for at that width,
// else its preferred height, never below its minimum.
int cardHeight(const QWidget& card, int width) {
    const int wanted = card.hasHeightForWidth() ? card.heightForWidth(width) : -1;
    return std::max(wanted >= 0 ? wanted : card.sizeHint().height(), card.minimumSizeHint().height());
}

} // namespace

ExploreCardTransition::ExploreCardTransition(QWidget* parent, Clock clock)
    : QWidget(parent), clock_(clock ? std::move(clock) : Clock(&AnimationTimeline::now)), ticker_(new Ticker(this)),
      timeline_(new AnimationTimeline(ticker_, true)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ExploreCardTransition::setCard(QWidget* card, bool animated) {
    // A move still under way ends where it was going before the next one.
    finish();
    QWidget* previous = card_;
    card_ = card;
    if (card_) {
        card_->setParent(this);
    }
    // Without a new card there is nothing to slide in, so a null card takes the branch that
    // deletes the old one without a fade.
    const bool moves = animated && !MotionPreference::reduceMotion() && card_ != nullptr;
    if (moves) {
        leaving_ = previous;
        moving_ = true;
        startedAt_ = clock_();
        ticker_->show();
        ticker_->raise();
    } else if (previous) {
        previous->hide();
        previous->deleteLater();
    }
    if (card_) {
        // setParent hides a widget, so the card has to be shown again.
        card_->show();
    }
    updateGeometry();
    place(moves ? 0.0 : 1.0);
}

void ExploreCardTransition::sample() {
    if (!moving_) {
        return;
    }
    // A clock that steps back counts as no time passed, so the spring is not asked about a
    // negative time.
    const double elapsed = std::max(0.0, clock_() - startedAt_);
    if (elapsed >= spring.settlingDuration()) {
        finish();
        return;
    }
    place(spring.value(elapsed));
}

void ExploreCardTransition::place(double progress) {
    const int w = width();
    if (card_) {
        const int h = cardHeight(*card_, w);
        // At width 400, progress 0 puts the card at x = 400, just past the right edge, and
        // progress 0.75 at x = 100.
        const int x = moving_ ? static_cast<int>(std::lround((1.0 - progress) * w)) : 0;
        card_->setGeometry(x, 0, w, h);
        if (moving_) {
            setOpacity(card_, progress);
        }
    }
    if (leaving_) {
        leaving_->setGeometry(0, 0, w, cardHeight(*leaving_, w));
        setOpacity(leaving_, 1.0 - progress);
    }
}

void ExploreCardTransition::finish() {
    const bool wasMoving = moving_;
    moving_ = false;
    ticker_->hide();
    if (leaving_) {
        leaving_->hide();
        leaving_->deleteLater();
        leaving_ = nullptr;
    }
    // With moving_ already false, place puts the card at x = 0 and leaves opacity alone, so the
    // effect removed here is not created again.
    if (wasMoving && card_) {
        card_->setGraphicsEffect(nullptr);
        place(1.0);
    }
}

QSize ExploreCardTransition::sizeHint() const {
    return card_ ? card_->sizeHint() : QSize(0, 0);
}

QSize ExploreCardTransition::minimumSizeHint() const {
    // A height of 0 lets a layout squeeze this widget; the card keeps the height from cardHeight
    // and is clipped.
    return card_ ? QSize(card_->minimumSizeHint().width(), 0) : QSize(0, 0);
}

int ExploreCardTransition::heightForWidth(int width) const {
    if (!card_) {
        return 0;
    }
    return cardHeight(*card_, width);
}

void ExploreCardTransition::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (moving_) {
        sample();
    } else {
        place(1.0);
    }
}

} // namespace mirvak
