#pragma once

#include <vector>

class QWidget;

namespace mirvak {

// Tab through a container in the order its layouts show its controls, top
// to bottom and, in a row, from the leading edge. Qt chains a control into
// the focus order when it is made, so a view that builds rows later (when
// its data arrive) puts them after every control made before, however far
// above those the rows stand.
namespace LayoutTabOrder {

// The controls inside `root` that Tab stops on (a focus policy with
// TabFocus), in layout order: each layout's items in the order it places
// them (a grid by row, then column; a box laid right to left or bottom to
// top from its far end), depth first; then, for each widget, the children
// no layout of it holds, in the order they were made (the content of a
// scroll area, a freely placed button). Hidden controls are listed too, so
// that they stand at their place when they show. A control's own children
// follow it; those of a control that hands its focus to a proxy inside it
// are left to it. Separate windows (dialogs, menus) parented inside are
// skipped, and so is a widget whose focus goes to a proxy outside itself
// (a scroll area's viewport), though not what it holds.
std::vector<QWidget*> controls(QWidget* root);

// Chains `controls(root)` in that order: the first keeps its place in the
// window's focus chain and each other follows the one before it. Controls
// outside `root` keep their order.
void apply(QWidget* root);

// The control of `controls(root)` that the focus goes to when `leaving`
// (inside `root`) is about to hide while it holds the focus: the first one
// after it that is shown and enabled, or, where none follows it, the
// nearest one before it; null where there is none. Qt itself goes on in
// the window's focus chain, which past the end of `root` is the window's
// first control, far from where the user was.
QWidget* nearestOutside(QWidget* root, const QWidget* leaving);

// Applies now, and again after each layout change inside `root` (a row
// added, shown or hidden) and whenever the focus comes inside it, once per
// turn of the event loop however many of these it had. Lives as long as
// `root`.
void follow(QWidget* root);

} // namespace LayoutTabOrder
} // namespace mirvak
