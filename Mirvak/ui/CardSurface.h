#pragma once

#include "Mirvak/ui/Theme.h"

class QPainter;
class QRectF;

namespace mirvak {

// The surface under every card of the dashboard and the weekly digest: the
// control background on a rounded shape of radius 12, with the separator
// colour at 60 % stroked inside its edge. Drawn from a cached tile (its
// corners, stretched edges and a filled middle) when the shape lies on
// whole pixels at a whole scale, so that a resize does not stroke a
// card-sized path on every paint; any other shape is drawn as a path.
struct CardSurface {
    static constexpr double radius = 12;
    static void paint(QPainter& painter, const QRectF& shape, const Theme& theme);
};

} // namespace mirvak
