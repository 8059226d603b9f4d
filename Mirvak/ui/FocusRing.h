#pragma once

#include <QColor>
#include <QObject>

#include <functional>
#include <optional>

class QCoreApplication;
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
// colour reads at 3 : 1 or more against the light and the dark window; not
// against black in every light accent, so the player, whose picture can be
// any colour, rings its own controls in white and black instead.
//
// On a control filled with a colour of its own (a chosen segment on the
// highlight, a prominent button on its tint) a ring in the highlight would
// vanish into the fill: there the ring lies inside the fill, a ring's width
// in from its edge, in the colour of the fill's text, which reads on the
// fill whatever the scheme.
//
// Controls that paint themselves call `paint` at the end of their own
// painting; item delegates test the option with `shows`. A control whose
// style sheet leaves the focus out gets the ring drawn over it by `install`.
//
// Focus the program gives (`give`) shows the ring when the user's last
// input came from the keyboard: a sheet opened with a key shows where its
// keys go, one opened with a click does not.
//
// GUI thread only.
class FocusRing : public QObject {
public:
    static constexpr double width = 2.0;

    // The colour of the text on the control's own fill while it is drawn
    // on one; none while it stands on the window's colours.
    using OnFill = std::function<std::optional<QColor>(const QWidget& control)>;
    // On the highlight while a checkable button is checked.
    static OnFill whileChecked();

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
    // Draws the ring in `text`, the colour of the text on the fill that
    // covers `fill`, inside that fill.
    static void paintOnFill(QPainter& painter, const QColor& text, const QRectF& fill, double radius);
    // Draws the ring inside `control` while it shows it.
    static void paintOver(QPainter& painter, const QWidget& control, double radius);

    // From now on `control` shows the ring drawn over its own painting;
    // `surface` is what paints it (a scroll area's viewport), itself when
    // none; `onFill` tells when the control is drawn on a fill of its own.
    // Asked again for the same control, it draws no second ring; the new
    // `onFill`, if any, replaces the old.
    static void install(QWidget* control, double radius, QWidget* surface = nullptr, OnFill onFill = {});

    // Gives `control` the focus from the program, showing the ring when the
    // user's last input was a key (see `followInput`).
    static void give(QWidget* control);
    // From now on `application` notes whether its user's last input was a
    // key or a pointer, which `give` reads. Asked again, it does nothing.
    static void followInput(QCoreApplication& application);
    // Whether the last input `followInput` noted came from the keyboard.
    static bool lastInputWasKey();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing(QWidget* control, QWidget* surface, double radius, OnFill onFill);

    QWidget* control_;
    QWidget* surface_;
    double radius_;
    OnFill onFill_;
    bool painting_ = false;
};

} // namespace mirvak
