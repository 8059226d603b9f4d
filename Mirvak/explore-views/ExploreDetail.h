#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace mirvak {

class ExploreEmptyState;

// The right pane of an Explore page: while nothing is selected only the
// placeholder (its title and symbol, centred, the content not shown at
// all); otherwise the content's parts in a column 18 points apart, 24
// points in from every side and at most 900 points wide at the pane's
// leading edge, scrolling vertically with its bar shown (and sideways, with
// a bar while needed, only when a part cannot be narrower than the pane).
class ExploreDetail : public QWidget {
    Q_OBJECT

public:
    static constexpr int widest = 900;
    static constexpr int inset = 24;
    static constexpr int spacing = 18;

    ExploreDetail(bool isEmpty, const std::string& placeholder, const std::string& symbol,
                  std::vector<QWidget*> content, QWidget* parent = nullptr);

    bool isEmpty() const { return isEmpty_; }
    ExploreEmptyState* placeholder() const { return placeholder_; }
    QScrollArea* scroll() const { return scroll_; }
    // The column that holds the content's parts.
    QWidget* column() const { return column_; }

private:
    bool isEmpty_;
    ExploreEmptyState* placeholder_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
};

} // namespace mirvak
