#pragma once

#include <QColor>

class QLabel;
class QPalette;
class QString;
class QWidget;

namespace mirvak {

// The looks that are the setup steps' own, derived from the window's
// palette so that light and dark windows both read well: the red of a
// failed step, the faint fill of cards, wrapping labels and the steps'
// buttons. Text styles and colour roles come from TextStyle.
struct OnboardingLooks {
    // The red of a failed step or a running test; it colours text, so it
    // reads at 4.5 : 1 on the window and its cards in both schemes.
    static QColor red(const QPalette& palette);
    // The faintest fill of the text colour; cards take it at 40 %.
    static QColor quaternaryFill(const QPalette& palette);

    // A label of plain text that wraps and always takes the height of all
    // its lines.
    static QLabel* wrappingLabel(const QString& text, QWidget* parent = nullptr);
    // A bordered button of a step, as tall as the footer's smaller buttons.
    static void sizeButton(QWidget* button);
    // A button filled with the accent (the palette's highlight), for the
    // one action a panel leads to.
    static void makeProminent(QWidget* button);
};

} // namespace mirvak
