#pragma once

#include <QRect>

#include <functional>

class QBrush;
class QPainter;

namespace mirvak {

// Drawing that Qt's raster engine keeps on the painting thread.
//
// The engine hands any fill of more than 95 rows of spans (a gradient, a
// translucent colour, an antialiased shape) to its GUI thread pool, cut in
// pieces of 64 rows, and waits for them. For a scroll bar or a card's body,
// a few pixels or one colour a row, waking the pool costs several times the
// fill itself (about 0.7 ms for a 14 x 800 scroll bar against 0.2 ms in
// bands, and far more while the machine is busy and the pool's threads wait
// for a core). Cut into bands of fewer rows, each fill stays on this thread
// and paints the same pixels.
class BandedPainting {
public:
    // Rows of the device a band may have: below the engine's threshold.
    static constexpr int deviceRows = 64;

    // Calls `draw` once per band of `area` (in the painter's coordinates),
    // with the painter clipped to that band within any clip already set;
    // once and unclipped when `area` is no taller than a band or the
    // painter's transform turns it.
    static void draw(QPainter& painter, const QRect& area, const std::function<void()>& draw);

    // The same for drawing that sets clips of its own (a style's), which
    // would replace a band's clip: each band is drawn into an image of the
    // band's size, then laid over the painter's device. Where the drawing
    // is translucent, a colour may differ by one step of 255 from drawing
    // it straight onto the device.
    static void drawThroughImages(QPainter& painter, const QRect& area,
                                  const std::function<void(QPainter&)>& draw);

    // QPainter::fillRect of `rect` with `brush`, a band at a time.
    static void fillRect(QPainter& painter, const QRect& rect, const QBrush& brush);

    // Rows of the painter's coordinates a band may have under its current
    // transform (at least one).
    static int bandRows(const QPainter& painter);
};

} // namespace mirvak
