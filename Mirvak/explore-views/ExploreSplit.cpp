/*
 * Keeps both panes within their width limits and sets the divider once, at the first show; later
 * shows leave it where it is.
 */
#include "Mirvak/explore-views/ExploreSplit.h"

#include <algorithm>

namespace mirvak {

ExploreSplit::ExploreSplit(QWidget* list, QWidget* detail, QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setObjectName("exploreSplit");
    setChildrenCollapsible(false);
    list->setMinimumWidth(listLeast);
    list->setMaximumWidth(listMost);
    detail->setMinimumWidth(detailLeast);
    addWidget(list);
    addWidget(detail);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
}

void ExploreSplit::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    // The list's first width, once the split knows its own.
    if (!placed_) {
        placed_ = true;
        // At 1000 points with a 4-point handle, 996 splits into 340 and 656.
        const int total = std::max(width() - handleWidth(), listFirst + detailLeast);
        setSizes({listFirst, total - listFirst});
    }
}

} // namespace mirvak
