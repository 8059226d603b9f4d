#pragma once

#include <QIcon>

namespace mirvak {

// Mirvak's own icon, drawn at the sizes desktops ask for: the window icon,
// and the tray icon wherever the desktop's icon theme lacks a status icon
// (a bare X session has no theme at all, and a tray icon without a picture
// is not shown).
QIcon applicationIcon();

} // namespace mirvak
