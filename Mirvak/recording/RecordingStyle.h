#pragma once

#include "Mirvak/ui/Theme.h"
#include "Mirvak/ui/ThemedColor.h"

#include <QColor>
#include <QFont>

#include <QIcon>
#include <QPixmap>

#include <cstdint>
#include <string_view>

class QPainter;
class QPushButton;
class QRectF;
class QWidget;

namespace mirvak {

// The looks that are the recording screens' own: the state colours, the
// sizes of the live page's title and clock, and the few symbols they draw
// themselves; text styles and colour roles come from TextStyle. The
// window's palette carries the theme (its light or dark scheme), so every
// colour follows the theme the window shows.
struct RecordingStyle {
    // The live page's phase title (34 points of a 13-point body) and the
    // elapsed clock of a session (40 points), as factors of the body text.
    static constexpr double pageTitleScale = 34.0 / 13.0;
    static constexpr double clockScale = 40.0 / 13.0;

    // The recording red and the paused amber.
    static constexpr std::uint32_t recordingRedLight = 0xA40016;
    static constexpr std::uint32_t recordingRedDark = 0xFF9A9E;
    static constexpr std::uint32_t pausedAmberLight = 0x794100;
    static constexpr std::uint32_t pausedAmberDark = 0xFFD080;

    // The pair's colour for the widget's scheme.
    static QColor color(const QWidget* widget, std::uint32_t light, std::uint32_t dark, double opacity = 1.0);
    // The pair's colour for the scheme of the palette around a widget.
    static ThemedColor pair(std::uint32_t light, std::uint32_t dark);
    // The white or black that reads better on `tint`.
    static QColor onTint(const QColor& tint);

    // A filled button in `tint` (the prominent style), with text and the
    // symbol (none when empty) in white or black, whichever reads better on
    // it; `large` for the large control size. Made again whenever the
    // colours around it change.
    static void makeProminent(QPushButton* button, ThemedColor tint, bool large = false, std::string_view symbol = {});

    // One of the symbols the recording screens use, drawn as a line glyph
    // in `color` ("record.circle", "pause.fill", "stop.fill", "info.circle",
    // "waveform", "macwindow", "clock", "checkmark.circle",
    // "exclamationmark.circle", "plus.circle.fill",
    // "arrow.triangle.2.circlepath", "arrow.clockwise", "slider.horizontal.3",
    // "text.cursor", "internaldrive", "mic", "pause.circle", "minus.circle",
    // "exclamationmark.triangle", "arrow.down"); nothing is drawn for another
    // name.
    static void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color);
    static QPixmap symbolPixmap(std::string_view name, int side, const QColor& color, qreal ratio = 2.0);
    static QIcon symbolIcon(std::string_view name, const QColor& color, int side = 16);

    // A window outline with its title bar, as the "macwindow" symbol shows
    // a window, stroked in `color` inside `rect`.
    static void drawWindowSymbol(QPainter& painter, const QRectF& rect, const QColor& color);
    // A filled circle with a check mark ("checkmark.circle.fill").
    static void drawCheckmarkCircle(QPainter& painter, const QRectF& rect, const QColor& circle, const QColor& check);
};

} // namespace mirvak
