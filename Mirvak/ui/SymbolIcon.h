#pragma once

#include <QIcon>

#include <string_view>

namespace mirvak {

// The one table from the symbol names the windows are described with to
// freedesktop icon names. An unknown symbol, or an icon the desktop's theme
// lacks, gives an empty icon: the control then shows its text alone.
struct SymbolIcon {
    static std::string_view freedesktopName(std::string_view symbol);
    static QIcon icon(std::string_view symbol);
    // The symbol's shape filled with one colour (a tint, a secondary
    // style), whatever colours the icon theme draws it in; a null pixmap
    // when the theme lacks it.
    static QPixmap tinted(std::string_view symbol, int side, qreal ratio, const QColor& color);
    static QPixmap tinted(const QIcon& icon, int side, qreal ratio, const QColor& color);
    // Makes the icon theme the setup installs the one looked in after the
    // desktop's own: a session that names no theme (a bare X server, a
    // window manager without a desktop) would otherwise find no symbol at
    // all. Call once, after the application object exists.
    static void installFallbackTheme();
    static constexpr const char* fallbackThemeName = "Adwaita";
};

} // namespace mirvak
