#pragma once

#include "Mirvak/ui/Theme.h"

#include <QString>

#include <functional>

class QPalette;
class QWidget;

namespace mirvak {

// Colours that follow the desktop's scheme and the user's theme while a
// window shows.
//
// Qt hands a new palette (the desktop turning dark, another theme) only
// to the palette entries a widget did not set itself, and resolves the
// `palette(...)` of a style sheet once, when the sheet is set: a colour
// copied into a widget's palette, a style sheet or a tinted pixmap stays
// as it was first worked out. A widget either reads its colours where it
// draws them (in `paintEvent`, a delegate's `paint`), or sets them in a
// `followTheme` call, which sets them now and again after every change of
// the colours around it, so that no window needs to hand a theme on.
//
// Changes reach a follower in two ways: the widget's own PaletteChange,
// StyleChange and ParentChange (a parent's palette, a new style, another
// parent), and, once a change of the application's palette has spread to
// every window, one pass over the followers of the whole application
// (a widget that sets a whole palette of its own hears nothing from Qt).
// The pass first polishes again every widget Qt's style-sheet style draws:
// that style copies the palette of the moment into each of them (a widget
// with a sheet and every widget inside one) and hands them no later one.

// The parts of a widget a follower colours; a widget has at most one
// follower for each, and a new one takes the place of the old.
enum class ThemedAspect {
    text,       // the text colour (setTextColor)
    styleSheet, // a style sheet with the theme's colours in it
    symbol,     // a tinted symbol (a label's pixmap, a button's icon)
    look,       // a widget's own colours: its palette, its parts made anew
                // (after a change has reached the widgets inside it)
};

// The palette `widget` takes its colours from: its parent's, or the
// application's for a window or a widget without a parent. A widget's own
// palette may already hold colours a follower set.
QPalette surroundingPalette(const QWidget* widget);
// The theme the surrounding palette shows (`Theme::shownBy`).
Theme surroundingTheme(const QWidget* widget);

// Calls `apply` with the theme around `widget` now, and again after each
// change of the colours around it, for as long as the widget lives (or
// until another follower of the same aspect takes its place). A change
// that leaves the surrounding palette as it was calls nothing; the
// changes `apply` makes to the widget itself call nothing either.
void followTheme(QWidget* widget, ThemedAspect aspect, std::function<void(const Theme&)> apply);
// Ends the follower of that aspect, leaving the colours it last set.
void stopFollowingTheme(QWidget* widget, ThemedAspect aspect);

// Sets `sheet` (a style sheet with `palette(...)` colours) on `widget`
// now and again after each change, so that its colours are read anew; an
// empty sheet clears the widget's and stops following.
void setThemedStyleSheet(QWidget* widget, const QString& sheet);
// Sets the sheet `sheet` makes for the theme around `widget`, now and
// after each change.
void setThemedStyleSheet(QWidget* widget, std::function<QString(const Theme&)> sheet);

} // namespace mirvak
