#pragma once

#include <string>

class QWidget;

namespace mirvak {

// A page showing only `title`, centred in the secondary text colour, on the
// window's wallpaper: the stand-in for a screen that is not built yet.
// Its object name is "plainPage", its label's "plainPageTitle".
QWidget* makePlainPage(const std::string& title, QWidget* parent);

} // namespace mirvak
