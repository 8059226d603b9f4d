/*
 * Works out card rectangles in static functions and applies them to Qt layout items.
 * heightForWidth(), sizeHint() and setGeometry() all run the same frames() pass over measures(),
 * so the height reported for a width matches where the cards are then put. The layout owns the
 * entries of items_; placed_ runs parallel to it and is cleared whenever the items or their order
 * change, which makes the next pass place every card again.
 */
#include "Mirvak/explore-views/ExploreMasonryLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace mirvak {

ExploreMasonryLayout::ExploreMasonryLayout(double minimumColumnWidth, double spacing, QWidget* parent)
    : QLayout(parent), minimumColumnWidth_(minimumColumnWidth), spacing_(spacing) {
    // The passes do not read the margins: cards are laid out over the full rectangle given to
    // setGeometry().
    setContentsMargins(0, 0, 0, 0);
}

ExploreMasonryLayout::~ExploreMasonryLayout() {
    // takeAt() hands over ownership, so each item is deleted here. Deleting an item does not
    // delete its widget, which belongs to its parent.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

ExploreMasonryLayout::Columns ExploreMasonryLayout::columns(double width, double minimumColumnWidth, double spacing) {
    // The last column has no gap after it, so one spacing is added to the width before dividing.
    // For width 900, minimum 280 and spacing 16: 916 / 296 = 3.09, so 3 columns, each (900 - 32) /
    // 3 = 289.33 wide.
    const double fitting = std::trunc((width + spacing) / (minimumColumnWidth + spacing));
    // Beyond a few thousand columns no card is wide enough to see; the cap
    // also keeps the conversion defined.
    const int count = std::isfinite(fitting) ? static_cast<int>(std::clamp(fitting, 1.0, 4096.0)) : 1;
    return Columns{count, (width - spacing * (count - 1)) / count};
}

std::vector<QRectF> ExploreMasonryLayout::frames(const std::vector<Measure>& cards, double width,
                                                 double minimumColumnWidth, double spacing) {
    const Columns layout = columns(width, minimumColumnWidth, spacing);
    std::vector<double> heights(static_cast<std::size_t>(layout.count), 0.0);
    std::vector<QRectF> frames;
    frames.reserve(cards.size());
    for (const Measure& card : cards) {
        std::size_t shortest = 0;
        for (std::size_t column = 1; column < heights.size(); ++column) {
            // The strict comparison keeps the leftmost column on a tie.
            if (heights[column] < heights[shortest]) {
                shortest = column;
            }
        }
        const double height = card(layout.width);
        const double x = static_cast<double>(shortest) * (layout.width + spacing);
        frames.emplace_back(x, heights[shortest], layout.width, height);
        // Each total includes the gap below, so it is the top of the column's next card. With two
        // columns, spacing 10 and cards 100, 50 and 80 high, the totals become 110 and 60, and the
        // third card goes into the second column at y = 60.
        heights[shortest] += height + spacing;
    }
    return frames;
}

double ExploreMasonryLayout::passWidth(std::optional<double> proposed) {
    return proposed && std::isfinite(*proposed) ? *proposed : unspecifiedWidth;
}

QSizeF ExploreMasonryLayout::sizeThatFits(const std::vector<Measure>& cards, std::optional<double> proposed,
                                          double minimumColumnWidth, double spacing) {
    const double width = passWidth(proposed);
    double bottom = 0;
    for (const QRectF& frame : frames(cards, width, minimumColumnWidth, spacing)) {
        bottom = std::max(bottom, frame.bottom());
    }
    return {width, bottom};
}

std::vector<ExploreMasonryLayout::Measure> ExploreMasonryLayout::measures() const {
    std::vector<Measure> cards;
    cards.reserve(static_cast<std::size_t>(items_.size()));
    for (QLayoutItem* item : items_) {
        // Each function holds a bare item pointer, so the result is for use within one pass,
        // before items_ changes.
        cards.emplace_back([item](double width) -> double {
            if (item->hasHeightForWidth()) {
                // Rounding in setGeometry() makes a 289.33 wide column 289 or 290 pixels.
                // Measuring at 289 means the card is not placed narrower than it was measured, so
                // wrapped text does not need more lines than counted.
                return item->heightForWidth(static_cast<int>(std::floor(width)));
            }
            return item->sizeHint().height();
        });
    }
    return cards;
}

void ExploreMasonryLayout::setWidgets(const std::vector<QWidget*>& widgets) {
    std::unordered_map<QWidget*, QLayoutItem*> kept;
    QList<QLayoutItem*> others;
    for (QLayoutItem* item : std::as_const(items_)) {
        if (QWidget* widget = item->widget()) {
            kept.emplace(widget, item);
        } else {
            others.append(item);
        }
    }
    QList<QLayoutItem*> next;
    next.reserve(static_cast<qsizetype>(widgets.size()));
    for (QWidget* widget : widgets) {
        const auto found = kept.find(widget);
        if (found != kept.end()) {
            next.append(found->second);
            // What remains in `kept` after this loop is what the new order leaves out.
            kept.erase(found);
        } else {
            // Items are put into the list directly here, so the widget has to be registered with
            // the layout and given its parent explicitly.
            addChildWidget(widget);
            next.append(new QWidgetItemV2(widget));
        }
    }
    for (auto& [widget, item] : kept) {
        delete item;
    }
    // Items without a widget, such as spacers, have no place in a list of widgets and go on every
    // call.
    qDeleteAll(others);
    items_ = std::move(next);
    // Each card's place belongs to its old position: all are set again.
    placed_.clear();
    invalidate();
}

void ExploreMasonryLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    placed_.clear();
}

int ExploreMasonryLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* ExploreMasonryLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ExploreMasonryLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    placed_.clear();
    return items_.takeAt(index);
}

Qt::Orientations ExploreMasonryLayout::expandingDirections() const {
    return Qt::Horizontal;
}

bool ExploreMasonryLayout::hasHeightForWidth() const {
    return true;
}

int ExploreMasonryLayout::heightForWidth(int width) const {
    const QSizeF size = sizeThatFits(measures(), width, minimumColumnWidth_, spacing_);
    return static_cast<int>(std::ceil(size.height()));
}

QSize ExploreMasonryLayout::sizeHint() const {
    const QSizeF size = sizeThatFits(measures(), std::nullopt, minimumColumnWidth_, spacing_);
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

QSize ExploreMasonryLayout::minimumSize() const {
    // Any width works (one column below the minimum); the height follows
    // the width.
    return {0, 0};
}

void ExploreMasonryLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<QRectF> placed = frames(measures(), rect.width(), minimumColumnWidth_, spacing_);
    // After a clear the new entries are empty rectangles, which differ from that of any card with
    // a size, so each such card is placed.
    placed_.resize(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const QRectF frame = placed[i].translated(rect.topLeft());
        // Whole pixels: each edge rounded on its own, so neighbours keep
        // their gap.
        const QPoint topLeft(static_cast<int>(std::lround(frame.left())), static_cast<int>(std::lround(frame.top())));
        const QPoint bottomRight(static_cast<int>(std::lround(frame.right())),
                                 static_cast<int>(std::lround(frame.bottom())));
        // QRect's bottom right corner is inclusive: edges at 10 and 20 become pixels 10 to 19, a
        // width of 10.
        const QRect whole(topLeft, bottomRight - QPoint(1, 1));
        QLayoutItem* item = items_.at(static_cast<qsizetype>(i));
        // A card that keeps its place is left alone; one moved by hand (a
        // spring's frame) is placed again.
        if (whole != placed_[i] || (item->widget() && item->widget()->geometry() != whole)) {
            item->setGeometry(whole);
            placed_[i] = whole;
        }
    }
}

} // namespace mirvak
