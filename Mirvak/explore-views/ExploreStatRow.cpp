/*
 * Arranges statistic tiles with a layout whose height depends on its width. The constructor hands
 * each tile to the layout; Qt then asks it for sizes and gives it a rectangle to fill. The height
 * query and the placing run through the same arrange pass, so the reported height and the placed
 * rows agree for a given width.
 */
#include "Mirvak/explore-views/ExploreStatRow.h"

#include <QLayout>

#include <algorithm>

namespace mirvak {

namespace {

// Lays the tiles out in the row's columns.
class StatRowLayout : public QLayout {
public:
    explicit StatRowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // Deletes the layout items only; the tiles themselves are children of the row widget, which
    // owns them.
    ~StatRowLayout() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
    }
    // Returns null past the end, as Qt expects of a layout; the destructor's loop relies on it to
    // stop.
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override {
        const int width = std::max(ExploreStatRow::sideBySideWidth, minimumSize().width());
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSize() const override {
        int widest = 0;
        for (QLayoutItem* item : items_) {
            widest = std::max(widest, item->minimumSize().width());
        }
        // Two columns are the narrowest arrangement, so the minimum never counts more than two:
        // three tiles of at least 100 points need 2 * 100 + 10 = 210. The height is left at 0
        // because heightForWidth supplies it.
        const int columns = std::min<int>(2, static_cast<int>(items_.size()));
        return QSize(columns * widest + std::max(0, columns - 1) * ExploreStatRow::spacing, 0);
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // The height the tiles take in `rect`'s width; places them when asked.
    int arrange(const QRect& rect, bool place) const {
        const int count = static_cast<int>(items_.size());
        if (count == 0) {
            return 0;
        }
        const int columns = ExploreStatRow::columns(rect.width(), count);
        const int gap = ExploreStatRow::spacing;
        // Five tiles at 400 points give two columns of (400 - 10) / 2 = 195 and three rows. The
        // division rounds down, so a few points may stay empty at the right edge.
        const int width = std::max(0, (rect.width() - gap * (columns - 1)) / columns);
        int y = rect.top();
        for (int first = 0; first < count; first += columns) {
            int height = 0;
            for (int i = first; i < std::min(count, first + columns); ++i) {
                QLayoutItem* item = items_.at(i);
                height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(width)
                                                                    : item->sizeHint().height());
                height = std::max(height, item->minimumSize().height());
            }
            if (place) {
                for (int i = first; i < std::min(count, first + columns); ++i) {
                    const int column = i - first;
                    items_.at(i)->setGeometry(QRect(rect.left() + column * (width + gap), y, width, height));
                }
            }
            y += height + gap;
        }
        // Each pass of the loop adds a gap after its row, so the one below the last row is taken
        // off again.
        return y - gap - rect.top();
    }

    QList<QLayoutItem*> items_;
};

} // namespace

ExploreStatRow::ExploreStatRow(std::vector<QWidget*> tiles, QWidget* parent) : QWidget(parent), tiles_(std::move(tiles)) {
    setObjectName("exploreStatRow");
    auto* layout = new StatRowLayout(this);
    for (QWidget* tile : tiles_) {
        tile->setParent(this);
        layout->addWidget(tile);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ExploreStatRow::columns(int width, int count) {
    if (width >= sideBySideWidth) {
        return std::max(1, count);
    }
    return 2;
}

} // namespace mirvak
