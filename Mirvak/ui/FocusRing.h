#pragma once

#include <QObject>

class QPainter;
class QPalette;
class QRectF;
class QStyleOption;
class QWidget;

namespace mirvak {

// The one look of keyboard focus: a ring in the highlight colour around
// the control (or the row) that has the focus, drawn while the focus came
// there from the keyboard (as the style draws it on every standard
// control; a pointer press gives the focus without a ring). The highlight
// colour reads at 3 : 1 or more against the light and the dark window, and
// against the player's black bar.
//
// Controls that paint themselves call `paint` at the end of their own
// painting; item delegates test the option with `shows`. A control whose
// style sheet leaves the focus out gets the ring drawn over it by `install`.
//
// GUI thread only.
class FocusRing : public QObject {
public:
    static constexpr double width = 2.0;

    // Whether `control` shows the ring now: it has the focus, and the last
    // change of its window's focus came from the keyboard.
    static bool shows(const QWidget& control);
    // The same for what a style or a delegate draws: the option's focus
    // and keyboard-focus states.
    static bool shows(const QStyleOption& option);

    // Draws the ring inside `bounds`, rounded by `radius`, in the colour
    // that `palette` highlights with; on a surface filled with that colour
    // (a selected row) in the highlighted text's colour instead.
    static void paint(QPainter& painter, const QPalette& palette, const QRectF& bounds, double radius,
                      bool onHighlight = false);
    // Draws the ring inside `control` while it shows it.
    static void paintOver(QPainter& painter, const QWidget& control, double radius);

    // From now on `control` shows the ring drawn over its own painting;
    // `surface` is what paints it (a scroll area's viewport), itself when
    // none. Asked again for the same control, it does nothing.
    static void install(QWidget* control, double radius, QWidget* surface = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing(QWidget* control, QWidget* surface, double radius);

    QWidget* control_;
    QWidget* surface_;
    double radius_;
    bool painting_ = false;
};

} // namespace mirvak
