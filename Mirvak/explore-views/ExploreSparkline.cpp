/*
 * Draws a series of integers as bars scaled to the largest one, the last in the full tint and the
 * earlier ones with their alpha scaled by `olderOpacity`. The setters store the new state and ask
 * for a repaint, and `paintEvent` then works the bars out again from the stored values. The
 * accessible name spells out the same values, so it is rewritten whenever they change.
 */
#include "Mirvak/explore-views/ExploreSparkline.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace mirvak {

namespace {

constexpr double barShare = 0.7;
// A bar never gets thinner than this, so that a long series still shows.
constexpr double thinnestBar = 1;

} // namespace

ExploreSparkline::ExploreSparkline(const Theme& theme, std::vector<std::int64_t> values, int height,
                                   std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), tint_(tint.value_or(Theme::toQColor(theme.accent()))) {
    setObjectName("exploreSparkline");
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(accessibleText(values_)));
}

void ExploreSparkline::setValues(std::vector<std::int64_t> values) {
    if (values == values_) {
        return;
    }
    // Compared before the move below empties `values`. The width hint depends only on the count,
    // so the layout is asked again only when that changes.
    const bool resized = values.size() != values_.size();
    values_ = std::move(values);
    setAccessibleName(QString::fromStdString(accessibleText(values_)));
    if (resized) {
        updateGeometry();
    }
    update();
}

void ExploreSparkline::setTint(const QColor& tint) {
    if (tint == tint_) {
        return;
    }
    tint_ = tint;
    update();
}

std::string ExploreSparkline::accessibleText(const std::vector<std::int64_t>& values) {
    std::string text = "Weekly trend, oldest to newest: ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += std::to_string(values[i]);
    }
    return text;
}

// Bars stand on the bottom edge, each centred in an equal slot. Values 2 and 4 in a 20 by 10 area
// give slots of 10 and bars 7 wide: at x 1.5 with height 5, and at x 11.5 with height 10.
std::vector<QRectF> ExploreSparkline::bars(const std::vector<std::int64_t>& values, QSizeF size) {
    std::vector<QRectF> bars;
    if (values.empty() || size.width() <= 0 || size.height() <= 0) {
        return bars;
    }
    const std::int64_t largest = *std::max_element(values.begin(), values.end());
    const double slot = size.width() / static_cast<double>(values.size());
    const double width = std::max(thinnestBar, slot * barShare);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Negative values count as zero, and when no value is positive every bar is flat, which
        // also avoids dividing by zero.
        const double share =
            largest > 0 ? static_cast<double>(std::max<std::int64_t>(0, values[i])) / static_cast<double>(largest) : 0;
        const double height = size.height() * share;
        const double x = slot * static_cast<double>(i) + (slot - width) / 2;
        bars.emplace_back(x, size.height() - height, width, height);
    }
    return bars;
}

QSize ExploreSparkline::sizeHint() const {
    // Six pixels a value, with an empty series counted as one: 12 values ask for 72.
    return QSize(static_cast<int>(std::max<std::size_t>(values_.size(), 1) * 6), height());
}

void ExploreSparkline::paint(QPainter& painter, const QRectF& bounds, const std::vector<std::int64_t>& values,
                             const QColor& tint) {
    const std::vector<QRectF> shown = bars(values, bounds.size());
    QColor older = tint;
    older.setAlphaF(static_cast<float>(tint.alphaF() * olderOpacity));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A skipped bar keeps its place, so when the last value is zero no bar gets the full tint.
        if (shown[i].height() <= 0) {
            continue;
        }
        painter.fillRect(shown[i].translated(bounds.topLeft()), i + 1 == shown.size() ? tint : older);
    }
}

void ExploreSparkline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size())), values_, tint_);
}

} // namespace mirvak
