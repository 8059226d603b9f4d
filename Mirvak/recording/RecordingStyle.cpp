/*
 * Supplies the recording pages' colours, the styling of prominent buttons and a set of symbols
 * drawn with QPainter. Colours are chosen by whether the surrounding palette is light or dark.
 * Symbols are picked by name and laid out in fractions of a square, so one drawing serves every
 * size; icons pass from symbolIcon() through symbolPixmap() to drawSymbol(). The drawing functions
 * save and restore the painter, so a caller's pen and brush survive them.
 */
#include "Mirvak/recording/RecordingStyle.h"

#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/ui/TextStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace mirvak {

// The scheme is read at the moment of the call, so the result does not follow a later theme
// change; pair() serves that need.
QColor RecordingStyle::color(const QWidget* widget, std::uint32_t light, std::uint32_t dark, double opacity) {
    Theme theme;
    theme.scheme = paletteScheme(widget->palette());
    return Theme::toQColor(theme.color(light, dark), opacity);
}

// Returns a rule instead of a colour: the two values are kept, and one is picked from the palette
// handed in at each use.
ThemedColor RecordingStyle::pair(std::uint32_t light, std::uint32_t dark) {
    return ThemedColor([light, dark](const QPalette& around) {
        Theme theme;
        theme.scheme = paletteScheme(around);
        return Theme::toQColor(theme.color(light, dark));
    });
}

// Lightness here is the mean of the largest and smallest channel. For (200, 220, 240) it is about
// 0.86, which gives black; for (0, 122, 255) it is 0.5, which gives white. Exactly 0.6 still gives
// white.
QColor RecordingStyle::onTint(const QColor& tint) {
    return tint.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

void RecordingStyle::makeProminent(QPushButton* button, ThemedColor tint, bool large, std::string_view symbol) {
    // The sheet leaves the style's focus out, and a ring in the highlight
    // would vanish on an accent fill: the ring lies on the fill in the
    // label's colour, read as it is drawn.
    FocusRing::install(button, 6, nullptr, [tint](const QWidget& control) -> std::optional<QColor> {
        return onTint(tint.of(surroundingPalette(&control)));
    });
    // tint is moved into this callback, so the ring above must have taken its copy first. The
    // symbol's name is copied into a string because the callback may run after the caller's view
    // has ended.
    followTheme(button, ThemedAspect::look, [button, tint = std::move(tint), large, symbol = std::string(symbol)](const Theme&) {
        const QColor fill = tint.of(surroundingPalette(button));
        const QColor label = onTint(fill);
        // The alpha of 0.4 reaches the sheet only through the HexArgb form, as the leading "66";
        // the plain name() used for the other colours leaves alpha out.
        QColor disabled = fill;
        disabled.setAlphaF(0.4f);
        const QString padding = large ? "7px 16px" : "4px 12px";
        // The call to arg() with several strings fills all seven places in one pass, in the order
        // of their numbers, so the padding must stay third among the colours.
        button->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                                      " padding: %3; }"
                                      "QPushButton:hover { background: %4; }"
                                      "QPushButton:pressed { background: %5; }"
                                      "QPushButton:disabled { background: %6; color: %7; }"
                                      "QPushButton:focus { outline: none; }")
                                  .arg(fill.name(), label.name(), padding, fill.lighter(110).name(),
                                       fill.darker(115).name(), disabled.name(QColor::HexArgb),
                                       QColor(label.red(), label.green(), label.blue(), 170).name(QColor::HexArgb)));
        // The icon is a finished pixmap that the sheet's colour does not reach, so it is drawn
        // anew in the label's colour on each run. An empty name leaves the button's icon as it is.
        if (!symbol.empty()) {
            button->setIcon(symbolIcon(symbol, label));
        }
    });
}

// A name that matches no branch draws nothing and raises no error.
void RecordingStyle::drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height());
    // The largest centred square: in a rect 40 wide and 20 high, side is 20 and the box starts 10
    // from the left. The line is a twelfth of the side but at least 1.2, so it stays visible at
    // small sizes: side 24 gives 2, side 12 gives 1.2.
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const double line = std::max(1.2, side / 12);
    QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half the pen's width falls outside an outline, so the ring is drawn inside the box to avoid
    // being cut off at the edge.
    const QRectF ring = box.adjusted(line, line, -line, -line);
    const QPointF c = box.center();
    // Maps fractions to the box: (0, 0) is its top left and (1, 1) its bottom right, with y
    // growing downwards.
    const auto at = [&](double x, double y) { return QPointF(box.left() + side * x, box.top() + side * y); };
    if (name == "record.circle") {
        painter.drawEllipse(ring);
        // Solid parts are drawn without a pen, here and below, because a stroke would widen them
        // by half its width on each side.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, side * 0.22, side * 0.22);
    } else if (name == "pause.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(at(0.22, 0.15), at(0.42, 0.85)), side * 0.05, side * 0.05);
        painter.drawRoundedRect(QRectF(at(0.58, 0.15), at(0.78, 0.85)), side * 0.05, side * 0.05);
    } else if (name == "stop.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(at(0.18, 0.18), at(0.82, 0.82)), side * 0.1, side * 0.1);
    } else if (name == "info.circle" || name == "exclamationmark.circle") {
        painter.drawEllipse(ring);
        // Both marks are a stem and a dot in opposite order: the "i" has its dot at 0.3 above the
        // stem, the exclamation mark has it at 0.72 below.
        const bool info = name == "info.circle";
        painter.drawLine(at(0.5, info ? 0.45 : 0.26), at(0.5, info ? 0.74 : 0.56));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(at(0.5, info ? 0.3 : 0.72), line * 0.75, line * 0.75);
    } else if (name == "waveform") {
        const double heights[] = {0.2, 0.5, 0.8, 0.45, 0.65, 0.3};
        for (int index = 0; index < 6; ++index) {
            // Six bars run from 0.12 to 0.12 + 5 × 0.152 = 0.88, which leaves equal margins. Each
            // is centred on the middle line, so a height of 0.8 reaches from 0.1 to 0.9.
            const double x = 0.12 + index * 0.152;
            painter.drawLine(at(x, 0.5 - heights[index] / 2), at(x, 0.5 + heights[index] / 2));
        }
    } else if (name == "macwindow") {
        // This branch undoes the save() itself and returns, which keeps saves and restores in
        // balance. The whole rect is passed on because the window is wider than high and fits
        // itself.
        painter.restore();
        drawWindowSymbol(painter, rect, color);
        return;
    } else if (name == "clock") {
        painter.drawEllipse(ring);
        painter.drawLine(c, at(0.5, 0.25));
        painter.drawLine(c, at(0.68, 0.6));
    } else if (name == "checkmark.circle") {
        painter.drawEllipse(ring);
        QPainterPath check;
        check.moveTo(at(0.3, 0.52));
        check.lineTo(at(0.45, 0.67));
        check.lineTo(at(0.71, 0.36));
        painter.drawPath(check);
    } else if (name == "plus.circle.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box.adjusted(line / 2, line / 2, -line / 2, -line / 2));
        // The plus is white whatever colour was asked for, since that colour already fills the
        // disc beneath it.
        painter.setPen(QPen(Qt::white, line * 1.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at(0.5, 0.28), at(0.5, 0.72));
        painter.drawLine(at(0.28, 0.5), at(0.72, 0.5));
    } else if (name == "arrow.triangle.2.circlepath" || name == "arrow.clockwise") {
        const bool two = name == "arrow.triangle.2.circlepath";
        const QRectF arc = box.adjusted(side * 0.16, side * 0.16, -side * 0.16, -side * 0.16);
        // Draws an arrowhead on the arc at an angle counted counter-clockwise from three o'clock.
        // Sines are subtracted because the painter's y grows downwards. The heading is the radius
        // turned by a quarter turn, 1.5708: at 20 degrees clockwise it is -70 degrees, down and
        // slightly right.
        const auto arrowAt = [&](double degrees, bool clockwise) {
            const double radians = degrees * 3.14159265358979 / 180.0;
            const QPointF tip(arc.center().x() + arc.width() / 2 * std::cos(radians),
                              arc.center().y() - arc.height() / 2 * std::sin(radians));
            const double along = clockwise ? radians - 1.5708 : radians + 1.5708;
            const QPointF direction(std::cos(along), -std::sin(along));
            const QPointF normal(-direction.y(), direction.x());
            const double size = side * 0.16;
            QPainterPath head;
            head.moveTo(tip + direction * size);
            head.lineTo(tip + normal * size * 0.8);
            head.lineTo(tip - normal * size * 0.8);
            head.closeSubpath();
            painter.save();
            painter.setBrush(color);
            painter.drawPath(head);
            painter.restore();
        };
        if (two) {
            // Qt counts arc angles in sixteenths of a degree. The arcs cover 20 to 160 and 200 to
            // 340 degrees, leaving a gap of 40 degrees at each side for the heads.
            painter.drawArc(arc, 20 * 16, 140 * 16);
            painter.drawArc(arc, 200 * 16, 140 * 16);
            arrowAt(20, true);
            arrowAt(200, true);
        } else {
            painter.drawArc(arc, 60 * 16, 300 * 16);
            arrowAt(60, false);
        }
    } else if (name == "slider.horizontal.3") {
        const double knobs[] = {0.65, 0.35, 0.55};
        for (int index = 0; index < 3; ++index) {
            const double y = 0.25 + index * 0.25;
            painter.drawLine(at(0.12, y), at(0.88, y));
            painter.save();
            painter.setBrush(color);
            painter.drawEllipse(at(knobs[index], y), side * 0.07, side * 0.07);
            painter.restore();
        }
    } else if (name == "internaldrive") {
        painter.drawRoundedRect(QRectF(at(0.1, 0.3), at(0.9, 0.72)), side * 0.08, side * 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(at(0.75, 0.51), line * 0.7, line * 0.7);
    } else if (name == "mic") {
        painter.drawRoundedRect(QRectF(at(0.38, 0.1), at(0.62, 0.6)), side * 0.12, side * 0.12);
        // Starting at 180 degrees and spanning 180 more gives the lower half of the oval. Its
        // lowest point, 0.74, is where the stem begins.
        painter.drawArc(QRectF(at(0.24, 0.3), at(0.76, 0.74)), 180 * 16, 180 * 16);
        painter.drawLine(at(0.5, 0.74), at(0.5, 0.9));
    } else if (name == "pause.circle") {
        painter.drawEllipse(ring);
        painter.drawLine(at(0.41, 0.34), at(0.41, 0.66));
        painter.drawLine(at(0.59, 0.34), at(0.59, 0.66));
    } else if (name == "arrow.down") {
        painter.drawLine(at(0.5, 0.15), at(0.5, 0.82));
        painter.drawLine(at(0.25, 0.58), at(0.5, 0.84));
        painter.drawLine(at(0.75, 0.58), at(0.5, 0.84));
    } else if (name == "minus.circle") {
        painter.drawEllipse(ring);
        painter.drawLine(at(0.3, 0.5), at(0.7, 0.5));
    } else if (name == "exclamationmark.triangle") {
        QPainterPath triangle;
        triangle.moveTo(at(0.5, 0.1));
        triangle.lineTo(at(0.92, 0.86));
        triangle.lineTo(at(0.08, 0.86));
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(at(0.5, 0.38), at(0.5, 0.6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(at(0.5, 0.73), line * 0.7, line * 0.7);
    } else if (name == "text.cursor") {
        painter.drawLine(at(0.5, 0.15), at(0.5, 0.85));
        painter.drawLine(at(0.36, 0.15), at(0.64, 0.15));
        painter.drawLine(at(0.36, 0.85), at(0.64, 0.85));
    }
    painter.restore();
}

QPixmap RecordingStyle::symbolPixmap(std::string_view name, int side, const QColor& color, qreal ratio) {
    // side is in logical pixels: 16 at a ratio of 2 makes a bitmap of 32 by 32. The ratio is set
    // before the painter opens, so the drawing still works in 16 by 16.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSymbol(painter, name, QRectF(0, 0, side, side), color);
    return pixmap;
}

QIcon RecordingStyle::symbolIcon(std::string_view name, const QColor& color, int side) {
    QIcon icon;
    icon.addPixmap(symbolPixmap(name, side, color), QIcon::Normal);
    // A pixmap of its own for the disabled state keeps Qt from deriving one, and its alpha matches
    // the disabled fill in makeProminent().
    QColor disabled = color;
    disabled.setAlphaF(0.4f);
    icon.addPixmap(symbolPixmap(name, side, disabled), QIcon::Disabled);
    return icon;
}

void RecordingStyle::drawWindowSymbol(QPainter& painter, const QRectF& rect, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame is four fifths as high as wide, so the height is divided by 0.8 before comparing:
    // a rect of 40 by 24 allows min(40, 30) = 30, a frame of 30 by 24.
    const double side = std::min(rect.width(), rect.height() / 0.8);
    const QRectF frame(rect.center().x() - side / 2, rect.center().y() - side * 0.4, side, side * 0.8);
    const double line = std::max(1.5, side / 16);
    QPen pen(color, line);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen, so the outer edge of the stroke lies on the frame.
    const QRectF outline = frame.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.drawRoundedRect(outline, side / 8, side / 8);
    const double bar = outline.top() + side * 0.2;
    painter.drawLine(QPointF(outline.left(), bar), QPointF(outline.right(), bar));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The title bar's buttons at its right end, where this desktop's
    // windows have them.
    const double dot = side / 16;
    for (int index = 0; index < 3; ++index) {
        painter.drawEllipse(QPointF(outline.right() - side * (0.12 + 0.1 * index), outline.top() + side * 0.1), dot,
                            dot);
    }
    painter.restore();
}

// Unlike the "checkmark.circle" symbol, an outline in one colour, this is a filled disc with the
// check on top in a second colour, so the disc has to be drawn first. Points are fractions of the
// rect's width and height; a rect that is not square gives an oval.
void RecordingStyle::drawCheckmarkCircle(QPainter& painter, const QRectF& rect, const QColor& circle,
                                         const QColor& check) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(rect);
    QPainterPath path;
    path.moveTo(rect.left() + rect.width() * 0.28, rect.top() + rect.height() * 0.52);
    path.lineTo(rect.left() + rect.width() * 0.44, rect.top() + rect.height() * 0.68);
    path.lineTo(rect.left() + rect.width() * 0.73, rect.top() + rect.height() * 0.35);
    QPen pen(check, std::max(1.5, rect.width() / 9));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace mirvak
