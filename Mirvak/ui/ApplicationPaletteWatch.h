#pragma once

#include <functional>

class QObject;

namespace mirvak {

// Calls `changed` after each change of the application's palette (the
// desktop turning dark or light, another theme), once the new palette has
// reached every widget, for as long as `owner` lives.
//
// A widget that sets a whole palette of its own (a page drawn in the
// theme's colours) hears of nothing by itself: Qt tells only the widgets
// whose palette follows the application's. Such a widget, and one that
// keeps colours taken from the theme as fixed values (a tint set as a
// text colour), draws its colours again from here, where the palette of
// every widget around it already is the new one.
void watchApplicationPalette(QObject* owner, std::function<void()> changed);

} // namespace mirvak
