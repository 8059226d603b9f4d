/*
 * Chooses a screen and computes panel rectangles from plain numbers, keeping no state between
 * calls. The index from screenFor names the screen whose available area the two frame rules take.
 * Both shrink that area with insetArea and cap the panel's size to it before placing the panel by
 * the anchor, and both treat an anchor that misses the area like no anchor.
 */
#include "Mirvak/onboarding-views/PermissionGuideGeometry.h"

#include "Mirvak/ui/ClampedPanelFrame.h"

#include <algorithm>
#include <array>

namespace mirvak {

namespace {

double area(const QRectF& rect) { return rect.isEmpty() ? 0 : rect.width() * rect.height(); }

} // namespace

std::optional<std::size_t> PermissionGuideGeometry::screenFor(const std::optional<QRectF>& anchor,
                                                              const std::vector<Screen>& screens,
                                                              std::size_t primary) {
    if (screens.empty()) {
        return std::nullopt;
    }
    const std::size_t fallback = primary < screens.size() ? primary : 0;
    if (!anchor) {
        return fallback;
    }
    std::size_t best = 0;
    double bestArea = -1;
    for (std::size_t index = 0; index < screens.size(); ++index) {
        const double shared = area(screens[index].frame.intersected(*anchor));
        // The strict comparison keeps the first screen on a tie. Starting at -1 lets a zero
        // overlap win the first round, but the final test still turns a best of zero into the
        // fallback.
        if (shared > bestArea) {
            best = index;
            bestArea = shared;
        }
    }
    return bestArea > 0 ? best : fallback;
}

QRectF PermissionGuideGeometry::insetArea(const QRectF& available) {
    // A 1920 × 1040 area gives 104, capped to 16; a 100 × 80 area gives 8. A negative side yields
    // no inset.
    const double inset = std::min(16.0, std::max(0.0, std::min(available.width(), available.height()) / 10));
    return available.adjusted(inset, inset, -inset, -inset);
}

QRectF PermissionGuideGeometry::fitted(const QRectF& frame, const QRectF& available) {
    return clampedPanelFrame(frame, available);
}

QRectF PermissionGuideGeometry::guideFrame(const std::optional<QRectF>& anchor, bool allowsFileManager,
                                           const QSizeF& size, const QRectF& available) {
    const QRectF inner = insetArea(available);
    const double w = std::min(inner.width(), std::max(size.width(), 0.0));
    const double h = std::min(inner.height(), std::max(size.height(), 0.0));
    const QRectF topRight(inner.right() - w, inner.top(), w, h);
    if (!anchor || !anchor->intersects(available)) {
        return topRight;
    }
    // In an area of 1920 × 1040 at the origin the inner right edge is 1904 and the inner bottom
    // 1024. For a 340 × 540 panel, an anchor top of 700 is pulled up to 1024 - 540 = 484. An
    // anchor ending at x 1400 needs 1400 + 12 + 340 = 1752, which fits, so x is 1412.
    const double y = std::min(inner.bottom() - h, std::max(inner.top(), anchor->top()));
    if (anchor->right() + gap + w <= inner.right()) {
        return {anchor->right() + gap, y, w, h};
    }
    if (anchor->left() - gap - w >= inner.left()) {
        return {anchor->left() - gap - w, y, w, h};
    }
    const QRectF topLeft(inner.left(), inner.top(), w, h);
    const QRectF bottomRight(inner.right() - w, inner.bottom() - h, w, h);
    const QRectF bottomLeft(inner.left(), inner.bottom() - h, w, h);
    std::vector<QRectF> corners;
    if (allowsFileManager) {
        corners = {bottomRight, bottomLeft};
    } else {
        corners = {topRight, topLeft, bottomRight, bottomLeft};
    }
    QRectF best = corners.front();
    double least = area(best.intersected(*anchor));
    for (std::size_t index = 1; index < corners.size(); ++index) {
        const double overlap = area(corners[index].intersected(*anchor));
        // Strictly less, so the earlier corner in the list wins a tie.
        if (overlap < least) {
            best = corners[index];
            least = overlap;
        }
    }
    return best;
}

QRectF PermissionGuideGeometry::handoffFrame(const std::optional<QRectF>& anchor, const QSizeF& size,
                                             const QRectF& available) {
    const QRectF inner = insetArea(available);
    const double w = std::min(inner.width(), size.width());
    const double h = std::min(inner.height(), size.height());
    if (!anchor || !anchor->intersects(available)) {
        return {inner.center().x() - w / 2, inner.bottom() - h, w, h};
    }
    double y = anchor->bottom() + gap;
    // With the inner bottom at 1024 and a height of 232, an anchor bottom of 700 gives y 712. A
    // bottom of 800 would end at 1044, so the card moves inside the anchor: 788 - 232 = 556.
    if (y + h > inner.bottom()) {
        y = std::min(inner.bottom(), anchor->bottom() - gap) - h;
    }
    // An anchor near the left edge can put x outside the area, which fitted corrects.
    return fitted({anchor->right() - w - gap, y, w, h}, available);
}

} // namespace mirvak
