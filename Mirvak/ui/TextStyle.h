#pragma once

#include "Mirvak/ui/Theme.h"

#include <QColor>
#include <QFont>

class QPalette;
class QWidget;

namespace mirvak {

// The platform's text styles, largest first. Every view takes its text
// sizes and weights from this one table, so that a caption is the same
// size on every screen and all sizes follow the desktop's font.
enum class TextStyle { largeTitle,
                       title,
                       title2,
                       title3,
                       headline,
                       body,
                       callout,
                       subheadline,
                       footnote,
                       caption,
                       caption2 };

// One row of the table: the size as a factor of the body text (the
// widget's own font) and the weight the style has unless a view asks for
// another.
struct TextStyleFacts {
    double sizeFactor = 1.0;
    QFont::Weight weight = QFont::Normal;
    bool operator==(const TextStyleFacts&) const = default;
};

TextStyleFacts textStyleFacts(TextStyle style);

// `base` (the body text) in the style, at the style's weight or at
// `weight`. A font sized in pixels is scaled in pixels; a font with no
// size is left at its size.
QFont textFont(const QFont& base, TextStyle style);
QFont textFont(const QFont& base, TextStyle style, QFont::Weight weight);
// Gives `widget` the style of the font it inherits from its parent (the
// application's font without one); calling it again does not compound.
void setTextStyle(QWidget* widget, TextStyle style);
void setTextStyle(QWidget* widget, TextStyle style, QFont::Weight weight);
// A size that is no text style but an area's own (a symbol drawn as a
// glyph beside text, a numeral of a dial), `factor` times `base`.
QFont scaledFont(const QFont& base, double factor, QFont::Weight weight = QFont::Normal);

// The named colours text and marks are drawn in. The text roles are the
// window text at falling strengths; the accent is the theme's, which the
// window palette carries in its highlight role; concern (needs the user's
// attention) and success are fixed pairs for the light and dark schemes.
enum class ColorRole { primaryText,
                       secondaryText,
                       tertiaryText,
                       accent,
                       concern,
                       success };

// The role's colour in `palette` (its scheme read from the window colour),
// at `opacity` of its own strength (fills and outlines in a role's colour).
QColor roleColor(const QPalette& palette, ColorRole role, double opacity = 1.0);
// The role's colour in the theme's window palette, the pairs with the
// theme's contrast.
QColor roleColor(const Theme& theme, ColorRole role, double opacity = 1.0);
// The scheme a palette shows: dark when its window colour is.
Theme::Scheme paletteScheme(const QPalette& palette);
// Paints the text of `widget` (its window text and text roles) in the
// role's colour of its current palette.
void setTextColor(QWidget* widget, ColorRole role);
// Paints the text of `widget` in `color`.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace mirvak
