#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPalette;
class QWidget;

namespace mirvak {

// The colours and type sizes every setup step shares, derived from the
// window's palette so that light and dark windows both read well: the
// system's green, orange and red, the secondary text colour, the faint
// fill of cards, and the text styles named after their roles (body,
// callout, caption, headline, large title) relative to the desktop's font.
struct OnboardingLooks {
    static bool isDark(const QPalette& palette);
    static QColor green(bool dark);
    static QColor orange(bool dark);
    static QColor red(bool dark);
    // Text that explains rather than names: the window text, faded.
    static QColor secondary(const QPalette& palette);
    // The faintest fill of the text colour; cards take it at 40 %.
    static QColor quaternaryFill(const QPalette& palette);

    static QFont body(const QFont& base);
    static QFont callout(const QFont& base);
    static QFont caption(const QFont& base);
    static QFont subheadline(const QFont& base);
    static QFont headline(const QFont& base);
    static QFont largeTitle(const QFont& base);
    static QFont weighted(QFont font, QFont::Weight weight);

    // A label of plain text that wraps and always takes the height of all
    // its lines.
    static QLabel* wrappingLabel(const QString& text, QWidget* parent = nullptr);
    // Paints a label's text in the secondary colour (kept in step with
    // palette changes by the label's own palette).
    static void makeSecondary(QLabel* label);
    static void setTextColor(QWidget* widget, const QColor& color);
    // A bordered button of a step, as tall as the footer's smaller buttons.
    static void sizeButton(QWidget* button);
    // A button filled with the accent (the palette's highlight), for the
    // one action a panel leads to.
    static void makeProminent(QWidget* button);
};

} // namespace mirvak
