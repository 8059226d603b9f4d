#pragma once

#include <QWidget>

namespace mirvak {

class AnimationTimeline;

// The small indeterminate spinner: twelve spokes whose brightness turns
// once a second, drawn in the text colour. Runs only while visible.
class LoadingSpinner : public QWidget {
    Q_OBJECT

public:
    explicit LoadingSpinner(int diameter = 16, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter_, diameter_}; }
    const AnimationTimeline& timeline() const { return *timeline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int diameter_;
    AnimationTimeline* timeline_;
};

} // namespace mirvak
