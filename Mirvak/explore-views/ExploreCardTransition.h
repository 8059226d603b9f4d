#pragma once

#include "Mirvak/ui/SpringEasing.h"

#include <QWidget>

#include <functional>

namespace mirvak {

class AnimationTimeline;

// Holds one card at a time, as wide as it is given and as tall as the card
// wants at that width. A replacement may be animated: the new card slides
// in from the trailing edge while it fades in and the old one fades out in
// place, both on one spring (response 0.5 s, damping 0.85) sampled by an
// AnimationTimeline while the move lasts. With reduce motion on, or when
// not asked to animate, the new card takes the place at once and nothing
// moves.
//
// On the GUI thread. The clock (seconds) is injectable so that tests can
// sample the move at chosen times with `sample()`.
class ExploreCardTransition : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<double()>;

    static constexpr SpringEasing spring{0.5, 0.85};

    explicit ExploreCardTransition(QWidget* parent = nullptr, Clock clock = {});

    // Shows `card` (taking it over; null shows nothing) instead of the
    // current one, which is deleted at once or when its fade ends.
    void setCard(QWidget* card, bool animated);
    QWidget* card() const { return card_; }
    // The card fading out; null when nothing moves.
    QWidget* leaving() const { return leaving_; }
    bool isAnimating() const { return leaving_ != nullptr || moving_; }
    // Places both cards for the clock's time; ends the move once the spring
    // has settled. The frame clock calls it on every frame.
    void sample();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Ticker;

    void place(double progress);
    void finish();

    Clock clock_;
    QWidget* card_ = nullptr;
    QWidget* leaving_ = nullptr;
    Ticker* ticker_ = nullptr;
    AnimationTimeline* timeline_ = nullptr;
    double startedAt_ = 0;
    bool moving_ = false;
};

} // namespace mirvak
