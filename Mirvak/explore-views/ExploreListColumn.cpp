/*
 * Builds the whole column once, in the constructor; afterwards the object only hands out its
 * parts. The outer layout has no margins, so the divider and content reach the edges while the
 * header keeps its own margins. Either widget passed in may be null.
 */
#include "Mirvak/explore-views/ExploreListColumn.h"

#include <QFrame>
#include <QVBoxLayout>

namespace mirvak {

ExploreListColumn::ExploreListColumn(const std::string& prompt, ExploreSearchField::Write search, QWidget* accessory,
                                     QWidget* content, QWidget* parent)
    : QWidget(parent), accessory_(accessory), content_(content) {
    setObjectName("exploreListColumn");
    // A child widget does not paint its background role by itself; the fill must be switched on.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(8);
    field_ = new ExploreSearchField(prompt, std::move(search), this);
    header->addWidget(field_);
    if (accessory_) {
        accessory_->setParent(this);
        header->addWidget(accessory_);
    }
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setObjectName("exploreListDivider");
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);
    if (content_) {
        content_->setParent(this);
        column->addWidget(content_, 1);
    } else {
        // Without content the stretch takes the spare height, so the header stays at the top.
        column->addStretch(1);
    }
}

} // namespace mirvak
