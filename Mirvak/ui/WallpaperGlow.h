#pragma once

#include "Mirvak/ui/AppWallpaper.h"

class QPainter;
class QSizeF;

namespace mirvak {

// Blends a wallpaper's glow straight into the pixels of the image a painter
// draws on, in one pass on the painting thread.
//
// QPainter fills a large gradient by handing bands of rows to its thread
// pool and waiting for them; on a busy machine most of a frame goes to that
// wait. The glow is the costly layer, so it is drawn here instead, giving
// the pixels QPainter gives for the same fill: a QRadialGradient(0, 0, 1)
// from the colour to the colour at alpha 0 at `fade`, under
// translate(w·cx, h·cy) and scale(w·rx, h·ry), over the square of the fade
// reach, source-over. Only the painting thread works; nothing is kept
// between calls.
class WallpaperGlow {
public:
    // Whether `paint` can draw for this painter: a raster image of RGB32 or
    // premultiplied ARGB32 pixels (what window surfaces use), reached through
    // whole-pixel translations only (no scaling, so a device pixel ratio of
    // 1), at full opacity, with source-over and no clip set by the caller
    // (the system clip of a partial repaint is fine), on a whole-pixel
    // canvas. Otherwise the caller fills the gradient with QPainter.
    static bool canPaint(const QPainter& painter, const QSizeF& size);

    // Blends `glow` (a glow layer) over the canvas of `size` at the
    // painter's origin, within the painter's system clip. Call only when
    // `canPaint` is true.
    //
    // A partial repaint gives the same pixels as a whole one.
    static void paint(QPainter& painter, const WallpaperStyle::Layer& glow, const QSizeF& size);
};

} // namespace mirvak
