#pragma once

#include <QWidget>

namespace mirvak {

class AnimationTimeline;

// A 3-point strip of the accent tint with a capsule that sweeps across it
// every 1.3 s (ease in and out), for work of unknown length. With reduce
// motion on it is a still, stronger strip. Takes no pointer input;
// assistive technology reads it as `label`.
class IndeterminateLoadingBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double period = 1.3;

    explicit IndeterminateLoadingBar(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    const AnimationTimeline& timeline() const { return *timeline_; }

    // The moving segment's width in a bar `width` wide.
    static double segmentWidth(double width);
    // The segment's offset from the leading edge at `t` (seconds since the
    // 2001 reference date).
    static double segmentOffset(double width, double t);
    // The track's opacity over the tint.
    static double trackOpacity(bool reduceMotion) { return reduceMotion ? 0.55 : 0.15; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationTimeline* timeline_;
};

} // namespace mirvak
