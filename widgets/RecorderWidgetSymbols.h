#pragma once

#include <QIcon>
#include <QString>

#include <string>

namespace mirvak {

// The widget's symbols by their names ("record.circle", "pause.fill", …)
// as freedesktop theme icons, with a text to show where the icon theme has
// none.
QIcon symbolIcon(const std::string& symbol);

// Lets symbols come from the desktop's icon themes where the platform names
// none (a bare window manager, the offscreen platform): the icon folders of
// the XDG data folders are searched, the freedesktop default theme
// "hicolor" is used when none is named, and "Adwaita" stands behind it
// unless the platform named a fallback of its own. Call once after the
// application object exists.
void useDesktopIconThemes();
QString symbolFallbackText(const std::string& symbol);

} // namespace mirvak
