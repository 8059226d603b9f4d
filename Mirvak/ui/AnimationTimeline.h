#pragma once

#include <QObject>

class QTimer;
class QWidget;

namespace mirvak {

// The frame clock of one animated view: repaints `view` at the display's
// rate while the view is visible and, unless `followsReduceMotion` is off,
// while the user has not asked for reduced motion. Otherwise no timer runs,
// so a hidden or still view costs nothing. Positions are derived from
// `now()` alone, so every view on screen moves in step.
class AnimationTimeline : public QObject {
public:
    AnimationTimeline(QWidget* view, bool followsReduceMotion);

    // Seconds since 1 January 2001 UTC, the reference date of the phases.
    static double now();
    bool isRunning() const;
    // Whether the view is to be drawn still (reduce motion on and followed).
    bool isStill() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QWidget* view_;
    bool followsReduceMotion_;
    QTimer* timer_;
};

} // namespace mirvak
