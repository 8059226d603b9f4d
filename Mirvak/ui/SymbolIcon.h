#pragma once

#include "Mirvak/ui/ThemedColor.h"

#include <QIcon>
#include <QPainterPath>
#include <QPointF>

#include <string_view>

class QAbstractButton;
class QLabel;

namespace mirvak {

// The one table from the symbol names the windows are described with to
// freedesktop icon names. An unknown symbol, or an icon the desktop's theme
// lacks, gives an empty icon: the control then shows its text alone.
struct SymbolIcon {
    static std::string_view freedesktopName(std::string_view symbol);
    // A drawn symbol for the few that no icon theme shows as named (the
    // themes' audio icon is a music note, not a waveform; no theme has a
    // heartbeat trace, none an opening quotation mark), else the theme's
    // icon.
    static QIcon icon(std::string_view symbol);
    // The waveform's five bars on a 24-unit grid, `scale` times as large
    // about `centre`, to be stroked with round caps.
    static QPainterPath waveform(qreal scale = 1.0, QPointF centre = {12, 12});
    // A heartbeat trace on the 24-unit grid, to be stroked like the
    // waveform.
    static QPainterPath heartbeat();
    // The symbol's shape filled with one colour (a tint, a secondary
    // style), whatever colours the icon theme draws it in; a null pixmap
    // when the theme lacks it.
    static QPixmap tinted(std::string_view symbol, int side, qreal ratio, const QColor& color);
    static QPixmap tinted(const QIcon& icon, int side, qreal ratio, const QColor& color);
    // Shows the symbol on `label` (as `button`'s icon) tinted in `color`
    // for the palette around it, and tints it again whenever the colours
    // change. False, and nothing shown, when the theme lacks the symbol;
    // a label given other content later stops following with
    // `stopFollowingTheme(label, ThemedAspect::symbol)`.
    static bool showTinted(QLabel* label, std::string_view symbol, int side, ThemedColor color);
    static bool showTinted(QLabel* label, const QIcon& icon, int side, ThemedColor color);
    static bool showTinted(QAbstractButton* button, std::string_view symbol, int side, ThemedColor color);
    // Shows `icon` on `label` as it draws itself (a symbol in the text
    // colour of the application's palette), drawn again whenever the
    // colours change. False, and nothing shown, for an empty icon.
    static bool show(QLabel* label, const QIcon& icon, int side);
    // Makes the icon theme the setup installs the one looked in after the
    // desktop's own: a session that names no theme (a bare X server, a
    // window manager without a desktop) would otherwise find no symbol at
    // all. Call once, after the application object exists.
    static void installFallbackTheme();
    static constexpr const char* fallbackThemeName = "Adwaita";
};

} // namespace mirvak
