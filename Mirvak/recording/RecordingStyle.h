#pragma once

#include "Mirvak/ui/Theme.h"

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

// The looks the recording screens share: the text styles, the state
// colours and the few symbols they draw themselves. The window's palette
// carries the theme (its accent in the highlight role and its light or
// dark scheme), so every colour follows the theme the window shows.
struct RecordingStyle {
    enum class TextStyle { largeTitle,
                           pageTitle,
                           title2,
                           title3,
                           headline,
                           body,
                           callout,
                           caption };

    // The recording red and the paused amber.
    static constexpr std::uint32_t recordingRedLight = 0xA40016;
    static constexpr std::uint32_t recordingRedDark = 0xFF9A9E;
    static constexpr std::uint32_t pausedAmberLight = 0x794100;
    static constexpr std::uint32_t pausedAmberDark = 0xFFD080;

    // A font for the style, scaled from the widget's own font (body).
    static QFont font(const QWidget* widget, TextStyle style);
    static void setFont(QWidget* widget, TextStyle style);
    static Theme::Scheme scheme(const QWidget* widget);
    static QColor accent(const QWidget* widget, double opacity = 1.0);
    // The pair's colour for the widget's scheme.
    static QColor color(const QWidget* widget, std::uint32_t light, std::uint32_t dark, double opacity = 1.0);
    // The primary text colour at an opacity (secondary text is 0.55,
    // separators and quiet outlines less).
    static QColor text(const QWidget* widget, double opacity = 1.0);
    static QColor secondaryText(const QWidget* widget) { return text(widget, 0.6); }
    // Makes a label's text secondary.
    static void makeSecondary(QWidget* widget);

    // A filled button in `tint` (the prominent style), with text in white
    // or black, whichever reads better on it; `large` for the large
    // control size.
    static void makeProminent(QPushButton* button, const QColor& tint, bool large = false);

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
