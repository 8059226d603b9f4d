#pragma once

#include <string>

class QWidget;

namespace mirvak {

// A page showing only `title`, centred in the secondary text colour, on the
// window's wallpaper: what a section with no screen of its own shows (a
// section kind the archive pane does not know).
// Its object name is "plainPage", its label's "plainPageTitle".
QWidget* makePlainPage(const std::string& title, QWidget* parent);

} // namespace mirvak
