// The flow layout's rules (rows, size) over item sizes, and the layout
// placing real widgets at their ideal sizes.
#include "Mirvak/ui/FlowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace mirvak {
namespace {

using Row = FlowLayout::Row;

// A widget of a fixed ideal size.
class Block : public QWidget {
public:
    Block(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
    // The size the layout works from. A plain QWidget without a layout of its own returns an
    // invalid hint.
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

// Four chips, 6 apart, of the widths and heights the layout is described with.
const std::vector<QSizeF> fourChips{{60, 20}, {80, 24}, {50, 20}, {120, 22}};

// The gap counts only between items of one row. In 200, 60 + 6 + 80 makes 146; the third chip
// would bring it to 202, so it opens a new row of 50 + 6 + 120 = 176. A row is as high as its
// highest item.
TEST(FlowLayoutTest, BreaksRowsWithoutShrinkingAnItem) {
    // sizes, width limit (none: unbounded), rows
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        std::optional<double> limit;
        // Each expected row reads as the indexes of its items, its width without trailing gap, and
        // its height.
        std::vector<Row> rows;
    };
    // The limit itself still fits: 47 + 6 + 47 is 100 and stays, 47 + 6 + 48 is 101 and wraps.
    const Case cases[] = {
        {"four chips in 200", fourChips, 200, {{{0, 1}, 146, 24}, {{2, 3}, 176, 22}}},
        {"four chips without a width", fourChips, std::nullopt, {{{0, 1, 2, 3}, 328, 24}}},
        {"fits in one row", {{40, 20}, {50, 24}}, 100, {{{0, 1}, 96, 24}}},
        {"a row exactly full stays one row", {{47, 20}, {47, 20}}, 100, {{{0, 1}, 100, 20}}},
        {"one point more wraps", {{47, 20}, {48, 20}}, 100, {{{0}, 47, 20}, {{1}, 48, 20}}},
        {"wraps", {{60, 20}, {60, 22}, {30, 20}}, 100, {{{0}, 60, 20}, {{1, 2}, 96, 22}}},
        {"an item wider than the width gets its own row",
         {{20, 20}, {150, 20}, {20, 20}},
         100,
         {{{0}, 20, 20}, {{1}, 150, 20}, {{2}, 20, 20}}},
        {"width 0: every item a row of its own", {{10, 20}, {10, 30}}, 0, {{{0}, 10, 20}, {{1}, 10, 30}}},
        {"no items", {}, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowLayout::rows(c.sizes, c.limit, 6), c.rows);
    }
}

// A proposed width is returned unchanged, even when an item is wider; without one the width is
// that of the single row, 310 for the chips plus 3 gaps of 6. The height adds the rows and the
// gaps between them: 24 + 6 + 22 = 52.
TEST(FlowLayoutTest, IsAsWideAsProposedAndAsHighAsItsRows) {
    // sizes, proposed width, size
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        std::optional<double> width;
        QSizeF size;
    };
    const Case cases[] = {
        {"four chips in 200", fourChips, 200, {200, 52}},
        {"four chips without a width: one row as wide as the items", fourChips, std::nullopt, {328, 24}},
        {"more room than needed", fourChips, 1000, {1000, 24}},
        {"width 0: the heights and the gaps", fourChips, 0, {0, 20 + 24 + 20 + 22 + 3 * 6}},
        {"an item wider than the proposal keeps the proposal", {{300, 20}}, 100, {100, 20}},
        {"no items, no width", {}, std::nullopt, {0, 0}},
        {"no items in 300", {}, 300, {300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowLayout::sizeThatFits(c.sizes, c.width, 6), c.size);
    }
}

TEST(FlowLayoutTest, PlacesItemsAtTheirIdealSizesFromTheTopLeadingCorner) {
    QWidget container;
    auto* layout = new FlowLayout(6, &container);
    std::vector<QWidget*> blocks;
    for (const QSizeF& size : fourChips) {
        blocks.push_back(new Block(size.toSize(), &container));
        layout->addWidget(blocks.back());
    }
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->heightForWidth(200), 52);
    EXPECT_EQ(layout->sizeHint(), QSize(328, 24));
    // Called directly, as the container is never shown. The corner away from 0, 0 checks that
    // positions start from the rectangle's own origin.
    layout->setGeometry(QRect(10, 5, 200, 52));
    // Second chip at 10 + 60 + 6 = 76; second row at 5 + 24 + 6 = 35, its second chip at 10 + 50 +
    // 6 = 66.
    const QPoint corners[] = {{10, 5}, {76, 5}, {10, 35}, {66, 35}};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i]->pos(), corners[i]);
        EXPECT_EQ(blocks[i]->size(), fourChips[i].toSize()) << "never shrunk, and a short item is not centred";
    }

    // An item wider than the bounds keeps its width, reaching past them.
    auto* wide = new Block(QSize(300, 20), &container);
    layout->addWidget(wide);
    layout->setGeometry(QRect(0, 0, 200, 100));
    // The fifth item takes a third row, below 24 + 6 + 22 + 6 = 58.
    EXPECT_EQ(wide->geometry(), QRect(0, 58, 300, 20));
}

} // namespace
} // namespace mirvak
