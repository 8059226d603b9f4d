/*
 * Shrinks a rectangle to an area's inner part first and moves it second, so the limits on its
 * position already use the reduced size.
 */
#include "Mirvak/ui/ClampedPanelFrame.h"

#include <algorithm>

namespace mirvak {

QRectF clampedPanelFrame(const QRectF& frame, const QRectF& visibleFrame) {
    const double margin = std::min(16.0, std::max(0.0, std::min(visibleFrame.width(), visibleFrame.height()) / 10));
    const QRectF inner = visibleFrame.adjusted(margin, margin, -margin, -margin);
    const double width = std::min(std::max(frame.width(), 0.0), inner.width());
    const double height = std::min(std::max(frame.height(), 0.0), inner.height());
    // In a 1000 by 1000 area at the origin, a frame 300 wide at x 900 moves to 16 + 968 - 300 =
    // 684.
    const double x = std::min(std::max(frame.left(), inner.left()), inner.left() + inner.width() - width);
    const double y = std::min(std::max(frame.top(), inner.top()), inner.top() + inner.height() - height);
    return {x, y, width, height};
}

} // namespace mirvak
