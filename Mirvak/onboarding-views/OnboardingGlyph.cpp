/*
 * Draws named symbols as vector figures from a static table and falls back to SymbolIcon for names
 * the table lacks. figure() looks a name up, image() renders the match through a Canvas whose
 * painter is scaled from the 24-unit grid to pixels, and paint() places the result of image() in a
 * box. The path helpers return geometry in grid units; Canvas sets pen and brush at each stroke or
 * fill, so a figure can mix both in any order. No image is cached, so each call renders again.
 */
#include "Mirvak/onboarding-views/OnboardingGlyph.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace mirvak {

namespace {

// Each figure draws on a 24 × 24 grid with the painter's pen and brush set
// to the glyph's colour; `knockout` clears a shape out of what was filled
// (the check mark on a filled shield).
struct Canvas {
    QPainter& painter;
    QColor color;

    // Pen widths are grid units too, since the painter is scaled: 1.8 becomes 3.6 pixels in a
    // 48-pixel image.
    void stroke(const QPainterPath& path, qreal width = 1.8) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    void fill(const QPainterPath& path) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(path);
    }
    // DestinationOut multiplies what is already there by one minus the source's alpha, so an
    // opaque colour cuts a fully transparent hole and the background shows through. The shape must
    // be filled before it is cut. With `filled` set, `width` is ignored. The old mode is put back,
    // or later strokes would erase as well.
    void knockout(const QPainterPath& path, qreal width = 2.0, bool filled = false) {
        const QPainter::CompositionMode mode = painter.compositionMode();
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        if (filled) {
            fill(path);
        } else {
            stroke(path, width);
        }
        painter.setCompositionMode(mode);
    }
};

// Joins the points with straight segments and leaves the path open; a figure closes its outline by
// repeating the first point. No points give an empty path.
QPainterPath line(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first) {
            path.moveTo(point);
            first = false;
        } else {
            path.lineTo(point);
        }
    }
    return path;
}

QPainterPath circle(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath roundedRect(QRectF rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath checkmark(qreal scale = 1.0, QPointF centre = {12, 12}) {
    // Moves a point from a mark centred on (12, 12) to `centre`, scaling its offset: with 0.6 and
    // (12, 11.6), the start (6, 12.5) lands on (8.4, 11.9). The pen width is not scaled, so
    // callers pass their own.
    const auto at = [&](qreal x, qreal y) { return QPointF(centre.x() + (x - 12) * scale, centre.y() + (y - 12) * scale); };
    return line({at(6, 12.5), at(10.2, 16.8), at(18.2, 7.5)});
}

QPainterPath shield() {
    QPainterPath path;
    path.moveTo(12, 2.5);
    path.lineTo(19.5, 5.3);
    path.lineTo(19.5, 11);
    // The two curves mirror each other about x = 12 and meet at the tip, (12, 21.5); an edit to
    // one side needs the same on the other.
    path.cubicTo(19.5, 16, 16.2, 19.6, 12, 21.5);
    path.cubicTo(7.8, 19.6, 4.5, 16, 4.5, 11);
    path.lineTo(4.5, 5.3);
    path.closeSubpath();
    return path;
}

QPainterPath padlock() {
    QPainterPath path = roundedRect(QRectF(8.6, 10.6, 6.8, 5.6), 1.0);
    return path;
}

QPainterPath shackle() {
    QPainterPath path;
    path.moveTo(10, 10.8);
    path.lineTo(10, 9.2);
    // A negative sweep runs clockwise, from the left end (10, 9.2) over the top to (14, 9.2). The
    // legs end at 10.8, just inside the padlock's top edge at 10.6, so no gap shows between them.
    path.arcTo(QRectF(10, 7.2, 4, 4), 180, -180);
    path.lineTo(14, 10.8);
    return path;
}

QPainterPath waveform(qreal scale = 1.0, QPointF centre = {12, 12}) { return SymbolIcon::waveform(scale, centre); }

QPainterPath camera() {
    QPainterPath path = roundedRect(QRectF(2.5, 6.5, 12.5, 11), 2.2);
    // The lens outline starts and ends on the body's right edge at x = 15, which closes its open
    // side.
    path.addPath(line({{15, 10.5}, {21, 7.2}, {21, 16.8}, {15, 13.5}}));
    return path;
}

void microphone(Canvas& canvas, bool filled) {
    const QPainterPath capsule = roundedRect(QRectF(9, 2.8, 6, 11.4), 3);
    filled ? canvas.fill(capsule) : canvas.stroke(capsule);
    QPainterPath cup;
    cup.moveTo(5.8, 10.5);
    cup.cubicTo(5.8, 14.5, 8.6, 17.2, 12, 17.2);
    cup.cubicTo(15.4, 17.2, 18.2, 14.5, 18.2, 10.5);
    cup.addPath(line({{12, 17.2}, {12, 20.8}}));
    cup.addPath(line({{8.8, 20.8}, {15.2, 20.8}}));
    canvas.stroke(cup);
}

using Figure = std::function<void(Canvas&)>;

// The table is built on the first call and lives until the program ends, so pointers into it stay
// valid. `count` is an output.
const std::pair<std::string_view, Figure>* figures(std::size_t& count) {
    static const std::pair<std::string_view, Figure> table[] = {
        {"checkmark", [](Canvas& c) { c.stroke(checkmark(), 2.3); }},
        {"checkmark.circle.fill",
         [](Canvas& c) {
             c.fill(circle({12, 12}, 10));
             c.knockout(checkmark(0.75), 2.2);
         }},
        {"info.circle",
         [](Canvas& c) {
             c.stroke(circle({12, 12}, 9.5), 1.6);
             c.fill(circle({12, 7.6}, 1.2));
             c.stroke(line({{12, 11}, {12, 17}}), 2.0);
         }},
        {"exclamationmark.triangle",
         [](Canvas& c) {
             c.stroke(line({{12, 3.2}, {21.5, 20}, {2.5, 20}, {12, 3.2}}), 1.7);
             c.stroke(line({{12, 9}, {12, 14}}), 2.0);
             c.fill(circle({12, 17}, 1.1));
         }},
        {"hand.raised",
         [](Canvas& c) {
             QPainterPath fingers;
             for (const auto& [x, top] : {std::pair{8.0, 6.5}, {11.0, 4.0}, {14.0, 4.5}, {17.0, 7.0}}) {
                 // Starting each finger with moveTo keeps it a separate line; the round caps of
                 // the 2.4 pen shape the tips.
                 fingers.moveTo(x, top);
                 fingers.lineTo(x, 13);
             }
             c.stroke(fingers, 2.4);
             QPainterPath palm;
             palm.moveTo(5, 12.5);
             palm.lineTo(7.4, 16.8);
             palm.cubicTo(8.6, 19.4, 10.2, 21, 13, 21);
             palm.cubicTo(16.2, 21, 18.2, 18.8, 18.2, 15.6);
             palm.lineTo(18.2, 11.5);
             palm.moveTo(7.4, 12.8);
             palm.lineTo(17.8, 12.8);
             c.stroke(palm, 1.8);
         }},
        {"mic", [](Canvas& c) { microphone(c, false); }},
        {"mic.fill", [](Canvas& c) { microphone(c, true); }},
        {"accessibility",
         [](Canvas& c) {
             c.fill(circle({12, 4.6}, 2.1));
             c.stroke(line({{4.5, 8.8}, {19.5, 8.8}}), 2.0);
             c.stroke(line({{12, 8.8}, {12, 14}}), 2.2);
             c.stroke(line({{8.4, 21}, {12, 14}, {15.6, 21}}), 2.0);
         }},
        {"macwindow",
         [](Canvas& c) {
             c.stroke(roundedRect(QRectF(2.8, 4.5, 18.4, 15), 2.4), 1.7);
             c.stroke(line({{2.8, 8.8}, {21.2, 8.8}}), 1.5);
             // Its buttons at the title bar's right end, as on this desktop.
             c.fill(circle({18.4, 6.7}, 0.8));
             c.fill(circle({16.0, 6.7}, 0.8));
         }},
        {"menubar.rectangle",
         [](Canvas& c) {
             c.stroke(roundedRect(QRectF(2.8, 4.5, 18.4, 15), 2.4), 1.7);
             c.stroke(line({{2.8, 8.8}, {21.2, 8.8}}), 1.5);
             c.fill(circle({18.2, 6.7}, 0.8));
         }},
        {"desktopcomputer",
         [](Canvas& c) {
             c.stroke(roundedRect(QRectF(2.5, 3.8, 19, 12.6), 1.8), 1.7);
             c.stroke(line({{12, 16.4}, {12, 20}}), 1.7);
             c.stroke(line({{8, 20.2}, {16, 20.2}}), 1.8);
         }},
        {"globe",
         [](Canvas& c) {
             c.stroke(circle({12, 12}, 9.2), 1.6);
             QPainterPath meridian;
             meridian.addEllipse(QPointF(12, 12), 4.2, 9.2);
             c.stroke(meridian, 1.4);
             c.stroke(line({{2.8, 12}, {21.2, 12}}), 1.4);
             c.stroke(line({{4.3, 7.2}, {19.7, 7.2}}), 1.2);
             c.stroke(line({{4.3, 16.8}, {19.7, 16.8}}), 1.2);
         }},
        {"video", [](Canvas& c) { c.stroke(camera(), 1.7); }},
        {"video.badge.waveform",
         [](Canvas& c) {
             c.stroke(camera(), 1.7);
             // Centred on the camera's body, not the grid: the body spans x 2.5 to 15, so its
             // middle is near 8.8.
             c.stroke(waveform(0.32, {8.8, 12}), 1.3);
         }},
        {"externaldrive",
         [](Canvas& c) {
             c.stroke(roundedRect(QRectF(2.8, 7.5, 18.4, 9.5), 2.4), 1.7);
             c.stroke(line({{6.2, 12.3}, {11, 12.3}}), 1.6);
             c.fill(circle({17.4, 12.3}, 1.1));
         }},
        {"bookmark", [](Canvas& c) { c.stroke(line({{7, 3}, {17, 3}, {17, 21}, {12, 16.8}, {7, 21}, {7, 3}}), 1.8); }},
        {"lock.shield",
         [](Canvas& c) {
             c.stroke(shield(), 1.7);
             c.fill(padlock());
             c.stroke(shackle(), 1.4);
         }},
        {"lock.shield.fill",
         [](Canvas& c) {
             c.fill(shield());
             c.knockout(padlock(), 0, true);
             c.knockout(shackle(), 1.4);
         }},
        {"checkmark.shield.fill",
         [](Canvas& c) {
             c.fill(shield());
             c.knockout(checkmark(0.6, {12, 11.6}), 2.2);
         }},
        {"record.circle",
         [](Canvas& c) {
             c.stroke(circle({12, 12}, 9.2), 1.7);
             c.fill(circle({12, 12}, 5));
         }},
        {"rectangle.on.rectangle",
         [](Canvas& c) {
             c.stroke(roundedRect(QRectF(7.5, 3.5, 13.5, 10.5), 2), 1.6);
             c.stroke(roundedRect(QRectF(3, 9, 13.5, 11), 2), 1.6);
         }},
        {"waveform", [](Canvas& c) { c.stroke(waveform(), 2.0); }},
        {"waveform.circle.fill",
         [](Canvas& c) {
             c.fill(circle({12, 12}, 10));
             c.knockout(waveform(0.62), 1.7);
         }},
        {"wifi",
         [](Canvas& c) {
             QPainterPath arcs;
             for (const qreal radius : {4.5, 8.5, 12.5}) {
                 // The box is centred on (12, 19.5), so each arc is part of a circle around that
                 // point. Angles grow anticlockwise from the right: 50 plus a sweep of 80 ends at
                 // 130, which centres the arc on 90, straight up. arcMoveTo keeps the arcs
                 // unjoined.
                 const QRectF box(12 - radius, 19.5 - radius, radius * 2, radius * 2);
                 arcs.arcMoveTo(box, 50);
                 arcs.arcTo(box, 50, 80);
             }
             c.stroke(arcs, 1.9);
             c.fill(circle({12, 19}, 1.5));
         }},
        {"tray",
         [](Canvas& c) {
             c.stroke(line({{3, 13}, {7.2, 5}, {16.8, 5}, {21, 13}, {21, 19}, {3, 19}, {3, 13}}), 1.7);
             c.stroke(line({{3, 13}, {8, 13}, {9.5, 15.5}, {14.5, 15.5}, {16, 13}, {21, 13}}), 1.5);
         }},
        {"chevron.left", [](Canvas& c) { c.stroke(line({{15, 4.5}, {8, 12}, {15, 19.5}}), 2.2); }},
        {"arrow.right",
         [](Canvas& c) {
             c.stroke(line({{4, 12}, {19.5, 12}}), 2.0);
             c.stroke(line({{13.5, 6}, {19.5, 12}, {13.5, 18}}), 2.0);
         }},
        {"square.grid.2x2",
         [](Canvas& c) {
             for (const qreal x : {3.5, 13.0}) {
                 for (const qreal y : {3.5, 13.0}) {
                     c.stroke(roundedRect(QRectF(x, y, 7.5, 7.5), 1.6), 1.5);
                 }
             }
         }},
        {"arrow.triangle.2.circlepath",
         [](Canvas& c) {
             QPainterPath arcs;
             const QRectF box(4.5, 4.5, 15, 15);
             // Two arcs of 140 degrees leave gaps of 40 at the left and right, from 160 to 200 and
             // from 340 to 20, where the arrowheads go. Both run anticlockwise, so the left head
             // points down and the right one up.
             arcs.arcMoveTo(box, 20);
             arcs.arcTo(box, 20, 140);
             arcs.arcMoveTo(box, 200);
             arcs.arcTo(box, 200, 140);
             c.stroke(arcs, 1.8);
             c.fill(line({{2, 11}, {7.5, 11}, {4.75, 14.5}}));
             c.fill(line({{22, 13}, {16.5, 13}, {19.25, 9.5}}));
         }},
    };
    count = std::size(table);
    return table;
}

const Figure* figure(std::string_view symbol) {
    std::size_t count = 0;
    const auto* table = figures(count);
    for (std::size_t index = 0; index < count; ++index) {
        if (table[index].first == symbol) {
            return &table[index].second;
        }
    }
    return nullptr;
}

} // namespace

bool OnboardingGlyph::known(std::string_view symbol) { return figure(symbol) != nullptr; }

QImage OnboardingGlyph::image(std::string_view symbol, int side, const QColor& color, qreal ratio) {
    // `side` is multiplied by the ratio here: 16 at 1.5 gives 24 pixels. The minimum of 1 keeps a
    // zero or negative side from producing a null image.
    const int pixels = std::max(1, static_cast<int>(std::lround(side * ratio)));
    // Past this branch figure(symbol) cannot be null, which the call through it below relies on.
    if (!known(symbol)) {
        const QIcon icon = SymbolIcon::icon(symbol);
        if (icon.isNull()) {
            return {};
        }
        QImage tinted = icon.pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&tinted);
        // SourceIn takes the colour from the fill and the coverage from the icon's alpha, so a
        // many-coloured icon becomes a silhouette in one colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
        painter.end();
        tinted.setDevicePixelRatio(ratio);
        return tinted;
    }
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; they must be cleared before a figure that leaves gaps is
    // drawn.
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixels / 24.0, pixels / 24.0);
        Canvas canvas{painter, color};
        (*figure(symbol))(canvas);
    }
    result.setDevicePixelRatio(ratio);
    return result;
}

void OnboardingGlyph::paint(QPainter& painter, std::string_view symbol, const QRectF& box, const QColor& color) {
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0) {
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounding up avoids enlarging a smaller bitmap: a side of 17.3 is rendered at 18 and drawn
    // scaled down.
    const QImage glyph = image(symbol, static_cast<int>(std::ceil(side)), color, ratio);
    if (glyph.isNull()) {
        return;
    }
    // Centres a square of the shorter side: a 40 by 28 box at the origin gives x 6, y 0 and side
    // 28.
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.drawImage(target, glyph);
}

} // namespace mirvak
