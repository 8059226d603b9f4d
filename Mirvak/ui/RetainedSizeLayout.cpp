/*
 * Places the first item at a size chosen by the RetainedSize rule. setGeometry records or reuses
 * that size through place(), and sizeHint reads it back while retaining, so the hint and the
 * placement agree. The layout owns its items and deletes them when destroyed.
 */
#include "Mirvak/ui/RetainedSizeLayout.h"

namespace mirvak {

QSize RetainedSize::measure(std::optional<int> proposedWidth, std::optional<int> proposedHeight,
                            QSize childSize) const {
    if (retainsSize_) {
        return QSize(proposedWidth.value_or(10), proposedHeight.value_or(10));
    }
    return childSize;
}

QSize RetainedSize::place(QSize size) {
    // Placed at 800x600 and then retaining, bounds of 500x400 still give 800x600; once retaining
    // ends, the next placement records 500x400.
    if (!retainsSize_ || !cache_) {
        cache_ = size;
    }
    return *cache_;
}

RetainedSizeLayout::RetainedSizeLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

RetainedSizeLayout::~RetainedSizeLayout() {
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void RetainedSizeLayout::setRetainsSize(bool retains) {
    if (rule_.retainsSize() != retains) {
        rule_.setRetainsSize(retains);
        invalidate();
    }
}

void RetainedSizeLayout::addItem(QLayoutItem* item) { items_.append(item); }
int RetainedSizeLayout::count() const { return static_cast<int>(items_.size()); }
QLayoutItem* RetainedSizeLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}
QLayoutItem* RetainedSizeLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize RetainedSizeLayout::sizeHint() const {
    // Qt asks without a proposal: while retaining, the size last placed
    // (or the open-proposal answer before any placement).
    if (rule_.retainsSize() && rule_.cache()) {
        return *rule_.cache();
    }
    // Retaining with nothing recorded gives 10x10 here, whatever the item's hint.
    return rule_.measure(std::nullopt, std::nullopt, items_.isEmpty() ? QSize(0, 0) : items_.first()->sizeHint());
}

QSize RetainedSizeLayout::minimumSize() const {
    // A hidden pane must not hold the window at its size.
    if (rule_.retainsSize() || items_.isEmpty()) {
        return QSize(0, 0);
    }
    return items_.first()->minimumSize();
}

void RetainedSizeLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (items_.isEmpty()) {
        return;
    }
    const QSize size = rule_.place(rect.size());
    // The position follows the bounds even while the size is retained, so the child may reach past
    // `rect`.
    const QRect target(rect.topLeft(), size);
    if (items_.first()->geometry() != target) {
        items_.first()->setGeometry(target);
    }
}

} // namespace mirvak
