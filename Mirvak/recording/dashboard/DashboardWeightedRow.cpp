/*
 * Lays its items out in one row and answers the parent layout's questions about height from the
 * same column widths. columnWidths feeds both heightForWidth and setGeometry, so the height
 * reported is measured at the widths the items then receive. That height is remembered for one
 * width at a time, and adding or taking an item drops it through invalidate. The layout owns its
 * items until takeAt hands one to the caller.
 */
#include "Mirvak/recording/dashboard/DashboardWeightedRow.h"

#include "Mirvak/recording/dashboard/DashboardRules.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace mirvak {

DashboardWeightedRow::DashboardWeightedRow(double leadingWeight, double spacing, QWidget* parent)
    : QLayout(parent), leadingWeight_(leadingWeight), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Deleting a widget's layout item leaves the widget itself alone, so the cards outlive this row.
DashboardWeightedRow::~DashboardWeightedRow() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

std::vector<int> DashboardWeightedRow::columnWidths(int width) const {
    std::vector<int> result;
    for (double each : DashboardRules::widths(width, count(), leadingWeight_, gap_)) {
        // Rounding down keeps the whole-pixel columns from adding up to more than the exact ones:
        // 533.3 and 266.7 become 533 and 266.
        result.push_back(static_cast<int>(std::floor(each)));
    }
    return result;
}

void DashboardWeightedRow::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

QLayoutItem* DashboardWeightedRow::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* DashboardWeightedRow::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

int DashboardWeightedRow::itemHeight(QLayoutItem* item, int width) const {
    // An item whose height does not depend on its width answers with its size hint; in both cases
    // its minimum height is the floor.
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(height, item->minimumSize().height());
}

int DashboardWeightedRow::heightForWidth(int width) const {
    if (width == cachedWidth_) {
        return cachedHeight_;
    }
    const std::vector<int> widths = columnWidths(width);
    int tallest = 0;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        tallest = std::max(tallest, itemHeight(items_[index], widths[index]));
    }
    cachedWidth_ = width;
    cachedHeight_ = tallest;
    return tallest;
}

void DashboardWeightedRow::invalidate() {
    cachedWidth_ = -1;
    QLayout::invalidate();
}

QSize DashboardWeightedRow::sizeHint() const {
    // A hint needs a height, and the height depends on the width, so it is measured at the default
    // row width.
    const int width = static_cast<int>(DashboardRules::defaultRowWidth);
    return {width, heightForWidth(width)};
}

QSize DashboardWeightedRow::minimumSize() const { return {0, 0}; }

void DashboardWeightedRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<int> widths = columnWidths(rect.width());
    int x = rect.left();
    for (std::size_t index = 0; index < items_.size(); ++index) {
        // The widget itself: its item would hold a card that asks for no
        // more than its own height to that height.
        const QRect place(x, rect.top(), widths[index], rect.height());
        if (QWidget* widget = items_[index]->widget()) {
            widget->setGeometry(place);
        } else {
            items_[index]->setGeometry(place);
        }
        x += widths[index] + static_cast<int>(gap_);
    }
}

} // namespace mirvak
