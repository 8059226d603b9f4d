#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace mirvak {

// Every top-level window opens inside the available area of its screen
// (the screen less the desktop's panels), whatever the interface scale or
// the font: at 200 % a 1920 × 1080 screen is 960 × 540 to the window, with
// a 144-dpi font 1280 × 720. A window asks for the size it prefers and the
// smallest it wants; where the area is smaller, both shrink to it and the
// window's content scrolls (each window keeps its tall content in a scroll
// area with its actions outside it).

// Where a window of `frame` size goes in `available`: centred, then moved
// so that its top-left corner stays inside the area.
QPoint centredOrigin(const QRect& available, const QSize& frame);
// `wanted` as far as it fits in `available` with the window manager's
// `frame` round it, and never below 1 × 1.
QSize sizeWithin(const QSize& wanted, const QSize& available, const QMargins& frame);
// The frame the window manager draws round `window`; before the window was
// first shown (when no frame is known yet) a title bar's height of the
// window's style above it and a thin border all round.
QMargins windowFrame(const QWidget& window);
// The screen a window opens on: `screen`, else the one the window shows
// on, else the primary screen (none without any).
QScreen* screenFor(const QWidget& window, QScreen* screen = nullptr);
// Sizes the top-level `window` at `preferred` with `minimum` as its
// smallest, both kept inside the available area of its screen (see
// screenFor), and centres it there. Without a screen the sizes are set as
// asked. Once the window is shown and its real frame is known, it is
// fitted and centred again by that frame (unless it was moved meanwhile,
// when it is only kept inside the area).
void fitOnScreen(QWidget& window, const QSize& preferred, const QSize& minimum, QScreen* screen = nullptr);
// The same for a sheet (a dialog over its parent window): sized inside the
// available area of its parent's screen, placed over the parent as dialogs
// are, and moved inside the area once its real frame is known. A side of
// `minimum` given as 0 is left to the sheet's layout.
void fitSheetOnScreen(QWidget& sheet, const QSize& preferred, const QSize& minimum);

} // namespace mirvak
