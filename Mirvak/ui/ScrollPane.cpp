#include "Mirvak/ui/ScrollPane.h"

#include <QScrollArea>

namespace mirvak {

ScrollPane& ScrollPane::named(const QString& objectName) {
    objectName_ = objectName;
    return *this;
}

ScrollPane& ScrollPane::contentKeepsItsSize() {
    resizesContent_ = false;
    return *this;
}

ScrollPane& ScrollPane::horizontalBar(Qt::ScrollBarPolicy policy) {
    horizontal_ = policy;
    return *this;
}

ScrollPane& ScrollPane::verticalBar(Qt::ScrollBarPolicy policy) {
    vertical_ = policy;
    return *this;
}

QScrollArea* ScrollPane::make(QWidget* parent) const {
    auto* area = new QScrollArea(parent);
    setUp(area);
    return area;
}

void ScrollPane::setUp(QScrollArea* area) const {
    if (!objectName_.isEmpty()) {
        area->setObjectName(objectName_);
    }
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(resizesContent_);
    area->setHorizontalScrollBarPolicy(horizontal_);
    area->setVerticalScrollBarPolicy(vertical_);
}

} // namespace mirvak
