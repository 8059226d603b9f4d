#pragma once

class QWidget;

namespace mirvak {

// Where the keyboard lands when a screen of the window is shown by a
// command (a section chosen by its shortcut, the list left behind by a
// meeting moved to Trash): the screen's first list or other scrolling
// surface that takes the focus, in Tab order; where it has none, its first
// control that Tab reaches. Only shown, enabled controls count.
//
// GUI thread only.
struct SectionFocus {
    // The control `screen` gives the focus to; none when nothing in it
    // takes the focus.
    static QWidget* target(QWidget* screen);
    // Gives the focus to `screen`'s target as a keyboard command does, so
    // that the focus shows; whether a control took it.
    static bool enter(QWidget* screen);
};

} // namespace mirvak
