#pragma once

#include <QRectF>

namespace mirvak {

// Fits a floating panel's frame inside a screen's available area, never
// failing: the margin is a tenth of the area's shorter side, at most 16
// and never negative; the frame is shrunk to the area less that margin on
// every side, then moved only as far as it must to lie inside it.
QRectF clampedPanelFrame(const QRectF& frame, const QRectF& visibleFrame);

} // namespace mirvak
