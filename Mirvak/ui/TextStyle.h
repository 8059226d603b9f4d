#pragma once

#include "Mirvak/ui/Theme.h"
#include "Mirvak/ui/ThemedColor.h"

#include <QColor>
#include <QFont>

class QLabel;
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
// attention), failure (a step that failed) and success are fixed pairs for
// the light and dark schemes. Every role but tertiary reads as text at
// 4.5 : 1 or more on the window, fields, buttons, cards and the accent's
// tint, in both schemes; tertiary is for what is no text (rules, chevrons,
// the marks of placeholders and disabled glyphs).
enum class ColorRole { primaryText,
                       secondaryText,
                       tertiaryText,
                       accent,
                       concern,
                       failure,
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
// role's colour of the palette around it, again whenever that changes.
void setTextColor(QWidget* widget, ColorRole role);
// Paints the text of `widget` in the colour `color` works out from the
// palette around it, again whenever that changes.
void setTextColor(QWidget* widget, ThemedColor color);
// Paints the text of `widget` in one of the colours of the palette around
// it (its hint colour, say), again whenever that changes.
void setTextColor(QWidget* widget, QPalette::ColorRole role);
// Paints the title of a button (its button text) in the colour `color`
// works out from the palette around it, again whenever that changes: a
// flat button in the accent reads like a link.
void setButtonTextColor(QWidget* button, ThemedColor color);
// Shows rich text with links on `label`, laid out again whenever the
// colours around it change: Qt takes a link's colour from the palette once,
// when the text is set.
void setLinkText(QLabel* label, const QString& text);
// Paints the text of `widget` in `color`, a colour that is no theme's (it
// stays when the scheme changes).
void setTextColor(QWidget* widget, const QColor& color);

} // namespace mirvak
