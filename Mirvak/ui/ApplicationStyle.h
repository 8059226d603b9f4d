#pragma once

#include <QProxyStyle>

namespace mirvak {

// The style every window is drawn in: Fusion, with the outlines of check
// boxes and radio buttons drawn from the text colour. Fusion darkens the
// window colour for those outlines, which on a dark window leaves an
// unticked box all but invisible (about 1.05 : 1 against its background).
//
// Scroll bars are drawn in bands (BandedPainting): Fusion fills a bar's
// whole length with a gradient, which Qt would otherwise share out to its
// thread pool on every paint.
//
// Keyboard focus is the FocusRing everywhere: on the style's own focus
// frame and on push buttons, around the whole button (Fusion draws none on
// a flat one, and on a default one nothing but the outline it always has).
class ApplicationStyle : public QProxyStyle {
public:
    ApplicationStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The outline's colour: the window text at this strength reads at
    // 3 : 1 or more on the light and the dark window and field colours.
    static constexpr double outlineOpacity = 0.6;
    // The rounding of the focus ring around a standard control.
    static constexpr double focusRadius = 4;
};

} // namespace mirvak
