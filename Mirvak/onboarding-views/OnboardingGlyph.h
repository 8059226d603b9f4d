#pragma once

#include <QColor>
#include <QImage>

#include <string_view>

class QPainter;
class QRectF;

namespace mirvak {

// The symbols the setup window draws, painted as simple line figures on a
// 24-unit grid in one colour. Setup must look the same on every desktop:
// the icon theme often lacks these names (or is absent, as on a bare X
// server), and a missing symbol would leave a badge empty. A symbol the
// table does not know falls back to the desktop's icon of the same name
// (SymbolIcon), tinted.
struct OnboardingGlyph {
    // Whether the table draws this symbol itself.
    static bool known(std::string_view symbol);
    // The symbol in `color` on a transparent square of `side` device pixels
    // (`ratio` pixels per point). Empty for a symbol neither the table nor
    // the icon theme knows.
    static QImage image(std::string_view symbol, int side, const QColor& color, qreal ratio = 1.0);
    // Draws the symbol centred in `box` (which need not be square).
    static void paint(QPainter& painter, std::string_view symbol, const QRectF& box, const QColor& color);
};

} // namespace mirvak
