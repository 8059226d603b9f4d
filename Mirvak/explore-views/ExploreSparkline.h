#pragma once

#include "Mirvak/ui/Theme.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace mirvak {

// A week-by-week bar line in a list row: one bar per count, oldest first,
// the newest in `tint` (the theme's accent when none) and the others at
// 0.45 of it, no axes, `height` points high and as wide as it is given.
// Painted directly: every row of a list holds one. Its accessible name
// reads the counts.
class ExploreSparkline : public QWidget {
    Q_OBJECT

public:
    static constexpr double olderOpacity = 0.45;

    ExploreSparkline(const Theme& theme, std::vector<std::int64_t> values, int height,
                     std::optional<QColor> tint = std::nullopt, QWidget* parent = nullptr);

    const std::vector<std::int64_t>& values() const { return values_; }
    const QColor& tint() const { return tint_; }
    // New counts or colour for a line that stays, as when a list row is
    // filled again: repaints only when they differ, and asks for a new
    // layout only when the number of bars (its preferred width) changes.
    void setValues(std::vector<std::int64_t> values);
    void setTint(const QColor& tint);

    // "Weekly trend, oldest to newest: 3, 0, 5"; nothing after the colon
    // and space without values.
    static std::string accessibleText(const std::vector<std::int64_t>& values);
    // The bars in `size`: equal slots, each bar 70 % of its slot and
    // centred in it, rising from the bottom in proportion to the largest
    // count (none rises for counts of 0 or below).
    static std::vector<QRectF> bars(const std::vector<std::int64_t>& values, QSizeF size);
    // The bars of `values` drawn into `bounds`, where a list row paints the
    // line itself rather than holding the widget.
    static void paint(QPainter& painter, const QRectF& bounds, const std::vector<std::int64_t>& values,
                      const QColor& tint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::int64_t> values_;
    QColor tint_;
};

} // namespace mirvak
