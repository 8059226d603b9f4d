/*
 * Breaks items into rows in one greedy pass and derives both the reported sizes and the final
 * placement from it. sizeThatFits() adds up the result of rows() for heightForWidth() and
 * sizeHint(), and setGeometry() walks the same breaks, so the height promised for a width agrees
 * with the placement at that width. Sizes are read afresh from the items' hints on each call, not
 * cached.
 */
#include "Mirvak/ui/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace mirvak {

FlowLayout::FlowLayout(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    // The margins must stay zero: the measuring and placing code uses the full width and never
    // subtracts them.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items, and takeAt(0) returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

std::vector<FlowLayout::Row> FlowLayout::rows(const std::vector<QSizeF>& sizes,
                                              std::optional<double> limit, double spacing) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QSizeF& size = sizes[i];
        // With spacing 4 and limit 100, widths 40, 56 and 30 give 40 + 4 + 56 = 100, which still
        // fits, then 100 + 4 + 30 = 134, which opens a second row.
        if (!rows.empty() && (!limit || rows.back().width + spacing + size.width() <= *limit)) {
            Row& row = rows.back();
            row.items.push_back(i);
            row.width += spacing + size.width();
            row.height = std::max(row.height, size.height());
        } else {
            rows.push_back(Row{{i}, size.width(), size.height()});
        }
    }
    return rows;
}

QSizeF FlowLayout::sizeThatFits(const std::vector<QSizeF>& sizes, std::optional<double> width,
                                double spacing) {
    const std::vector<Row> broken = rows(sizes, width, spacing);
    // Returning here also keeps the unsigned size() - 1 below from wrapping around at zero.
    if (broken.empty()) {
        return {width.value_or(0), 0};
    }
    double height = spacing * static_cast<double>(broken.size() - 1);
    double widest = 0;
    for (const Row& row : broken) {
        height += row.height;
        widest = std::max(widest, row.width);
    }
    return {width.value_or(widest), height};
}

std::vector<QSizeF> FlowLayout::itemSizes() const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : items_) {
        sizes.emplace_back(item->sizeHint());
    }
    return sizes;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

int FlowLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // Qt walks a layout by index until it gets null, so an index past the end has to answer null.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // Rounded up, so that a fractional height does not cut off the last row.
    return static_cast<int>(std::ceil(sizeThatFits(itemSizes(), width, spacing_).height()));
}

QSize FlowLayout::sizeHint() const {
    // Without a limit everything lands in one row, so the preferred size is all items side by
    // side.
    return sizeThatFits(itemSizes(), std::nullopt, spacing_).toSize();
}

QSize FlowLayout::minimumSize() const {
    // The widest chip: no chip is ever shrunk.
    double widest = 0;
    for (const QSizeF& size : itemSizes()) {
        widest = std::max(widest, size.width());
    }
    // The height follows the width (heightForWidth): a minimum taken at
    // one chip a row would hold every wider layout at that height.
    return QSize(static_cast<int>(std::ceil(widest)), 0);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<QSizeF> sizes = itemSizes();
    // Positions stay fractional and are rounded only per item, so errors do not add up: widths of
    // 10 with spacing 2.5 start at 0, 12.5 (placed at 13) and 25, not 26.
    double y = rect.top();
    for (const Row& row : rows(sizes, rect.width(), spacing_)) {
        double x = rect.left();
        for (std::size_t index : row.items) {
            const QSizeF& size = sizes[index];
            items_.at(static_cast<qsizetype>(index))
                ->setGeometry(QRect(QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))),
                                    size.toSize()));
            x += size.width() + spacing_;
        }
        y += row.height + spacing_;
    }
}

} // namespace mirvak
