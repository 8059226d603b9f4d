#pragma once

#include <QWidget>

#include <functional>

namespace mirvak {

class AnimationTimeline;

// Placeholder shapes (`SkeletonBlock`s and `SkeletonParagraph`s inside the
// content) in the faintest text colour, with a light band that crosses
// them in 1.1 s and then rests beyond the trailing edge for 0.5 s of each
// 1.6 s cycle. With reduce motion on only the still shapes are drawn and
// no timer runs. Takes no pointer input; assistive technology reads it as
// `label`.
class SkeletonShimmer : public QWidget {
    Q_OBJECT

public:
    static constexpr double cycle = 1.6;
    static constexpr double crossing = 1.1;

    using Content = std::function<QWidget*(QWidget* parent)>;
    SkeletonShimmer(const QString& label, const Content& content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // The highlight's frame clock (none runs while motion is reduced).
    const AnimationTimeline& timeline() const;

    static double bandWidth(double width);
    // The band's offset from the leading edge at `t` (seconds since the
    // 2001 reference date).
    static double bandOffset(double width, double t);
    static double highlightOpacity(bool dark) { return dark ? 0.14 : 0.6; }
    // The faintest text colour of `palette`, which the shapes take.
    static QColor quaternaryColor(const QPalette& palette);

protected:
    void changeEvent(QEvent* event) override;

private:
    class Highlight;
    void applyShapeColor();

    QWidget* content_;
    Highlight* highlight_;
};

} // namespace mirvak
