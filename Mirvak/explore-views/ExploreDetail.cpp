#include "Mirvak/explore-views/ExploreDetail.h"

#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mirvak {

ExploreDetail::ExploreDetail(bool isEmpty, const std::string& placeholder, const std::string& symbol,
                             std::vector<QWidget*> content, QWidget* parent)
    : QWidget(parent), isEmpty_(isEmpty) {
    setObjectName("exploreDetail");
    auto* pane = new QVBoxLayout(this);
    pane->setContentsMargins(0, 0, 0, 0);
    if (isEmpty_) {
        // The content is not shown at all, not even made part of the pane.
        for (QWidget* part : content) {
            delete part;
        }
        placeholder_ = new ExploreEmptyState(placeholder, symbol, {}, this);
        pane->addWidget(placeholder_);
        return;
    }
    // The parts are laid out to fit the pane; should one still need more
    // than the narrowest pane gives, it scrolls sideways rather than being
    // cut.
    scroll_ = ScrollPane()
                  .named("exploreDetailScroll")
                  .verticalBar(Qt::ScrollBarAlwaysOn)
                  .horizontalBar(Qt::ScrollBarAsNeeded)
                  .make(this);
    pane->addWidget(scroll_);
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column_ = new QWidget(page);
    column_->setObjectName("exploreDetailColumn");
    column_->setMaximumWidth(widest);
    auto* parts = new QVBoxLayout(column_);
    parts->setContentsMargins(inset, inset, inset, inset);
    parts->setSpacing(spacing);
    for (QWidget* part : content) {
        parts->addWidget(part);
    }
    parts->addStretch(1);
    row->addWidget(column_, 1);
    row->addStretch(0);
    scroll_->setWidget(page);
}

} // namespace mirvak
