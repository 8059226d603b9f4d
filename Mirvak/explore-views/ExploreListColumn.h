#pragma once

#include "Mirvak/explore-views/ExploreSearchField.h"

#include <QWidget>

namespace mirvak {

// The left pane of an Explore page: its search field with the page's filter
// controls (`accessory`, none for a page without) under it, 10 points in
// and 8 apart, a divider, then the page's list, which scrolls by itself and
// takes the rest of the height. On the control background; the split gives
// it its width.
class ExploreListColumn : public QWidget {
    Q_OBJECT

public:
    ExploreListColumn(const std::string& prompt, ExploreSearchField::Write search, QWidget* accessory,
                      QWidget* content, QWidget* parent = nullptr);

    ExploreSearchField* searchField() const { return field_; }
    QWidget* accessory() const { return accessory_; }
    QWidget* content() const { return content_; }

private:
    ExploreSearchField* field_ = nullptr;
    QWidget* accessory_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace mirvak
