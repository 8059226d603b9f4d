#pragma once

#include <QRectF>

#include <optional>
#include <vector>

namespace mirvak {

// Where the floating guide panel goes, as plain functions of rectangles in
// Qt's screen coordinates (origin top left, y down), so that every rule is
// checked without a display. Every rule works inside a screen's available
// area shrunk by the panel inset (a tenth of its shorter side, at most 16).
struct PermissionGuideGeometry {
    static constexpr double gap = 12;
    static constexpr double guideWidth = 340;
    static constexpr double guideHeight = 540;
    static constexpr double handoffWidth = 500;
    static constexpr double handoffHeight = 232;

    struct Screen {
        QRectF frame;
        QRectF available;
    };

    // The screen holding the larger part of `anchor` (the first on ties);
    // `primary` without an anchor or when it meets no screen. None without
    // screens.
    static std::optional<std::size_t> screenFor(const std::optional<QRectF>& anchor,
                                                const std::vector<Screen>& screens, std::size_t primary);
    static QRectF insetArea(const QRectF& available);
    // Shrinks and moves `frame` just enough to lie inside the inset area.
    static QRectF fitted(const QRectF& frame, const QRectF& available);

    // The guide: right of the anchor with a gap, else left of it, top edges
    // level; with room on neither side the corner of the area overlapping
    // the anchor least (top right, top left, bottom right, bottom left;
    // only the bottom ones when the file manager may be in front). Without
    // an anchor on this screen, the area's top-right corner.
    static QRectF guideFrame(const std::optional<QRectF>& anchor, bool allowsFileManager, const QSizeF& size,
                             const QRectF& available);
    // The hand-off card: below the anchor with a gap, its right edge a gap
    // inside the anchor's; without room below, its bottom a gap above the
    // anchor's bottom edge. Without an anchor, centred at the area's bottom.
    static QRectF handoffFrame(const std::optional<QRectF>& anchor, const QSizeF& size, const QRectF& available);
};

} // namespace mirvak
