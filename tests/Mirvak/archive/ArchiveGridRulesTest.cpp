// The grid's and the table's decisions without a display: column counts,
// arrow targets with the page growing under them, what Return and Space
// open, the footer texts, the card colours and the table's sort order.
#include "Mirvak/archive/ArchiveGridRules.h"
#include "Mirvak/archive/ArchiveTableSortOrder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// `count` finished meetings a minute apart, the newest first.
SharedArchiveEntries newestFirstRows(int count) {
    // Index 0 starts latest and each later index starts 60 seconds earlier, so the list already
    // stands newest first and an index into it is also a card's position. The expected targets in
    // the tests below rely on that.
    std::vector<ArchiveEntry> rows;
    for (int index = 0; index < count; ++index) {
        Meeting meeting("Meeting " + std::to_string(index), 0, {});
        meeting.startedAt = Date{1'700'000'000.0 - 60.0 * index};
        meeting.state = SessionState::finalized;
        rows.emplace_back("/library/" + std::to_string(index), meeting);
    }
    return sharedArchiveEntries(std::move(rows));
}

// Zero, a negative width, infinity and NaN fall back to one column, so a caller can divide by the
// result or step by it. The finite thresholds lie 238 apart: n columns need 238n − 18, so two need
// 458, three 696 and four 934, while 457 still gives one.
TEST(ArchiveGridRulesTest, ColumnCountFollowsTheWidth) {
    struct Case {
        const char* name;
        double width;
        std::int64_t columns;
    };
    const std::vector<Case> cases = {
        // name                  width                                      columns
        {"zero", 0, 1},
        {"negative", -1, 1},
        {"infinite", std::numeric_limits<double>::infinity(), 1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1},
        {"narrower than a card", 219, 1},
        {"just below two", 457, 1},
        {"two", 458, 2},
        {"three", 696, 3},
        {"four", 934, 4},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ArchiveGridRules::columnCount(item.width), item.columns);
    }
}

// move() returns the target as an index and reports growth by raising the limit of the pagination
// passed in, so both are checked. Targets are clamped to the list: up from 2 with four columns
// would be −2 and becomes 0, down from 7 among ten rows would be 11 and becomes 9. Down from 28
// lands on 32, past the limit of 30, so the limit grows by one batch to 60, or to 45 when there
// are just 45 rows.
TEST(ArchiveGridRulesTest, ArrowTargetsAndTheGrowingPage) {
    using Move = ArchiveGridRules::Move;
    struct Case {
        const char* name;
        int rows;
        std::int64_t limit;
        std::optional<int> selected; // index into the rows, or a stale id when -1
        std::int64_t columns;
        Move move;
        std::size_t target;
        std::int64_t limitAfter;
    };
    const std::vector<Case> cases = {
        // name                                 rows limit selected  cols move          target limitAfter
        {"first press, no selection, any way", 45, 30, std::nullopt, 4, Move::left, 0, 30},
        {"first press with a stale selection", 45, 30, -1, 4, Move::down, 0, 30},
        {"up in the first row", 45, 30, 2, 4, Move::up, 0, 30},
        {"down in the last row", 10, 30, 9, 4, Move::down, 9, 30},
        {"down into an incomplete last row", 10, 30, 7, 4, Move::down, 9, 30},
        {"right on the last card", 10, 30, 9, 4, Move::right, 9, 30},
        {"left through the row above", 45, 30, 4, 4, Move::left, 3, 30},
        {"down past the page loads 30", 90, 30, 28, 4, Move::down, 32, 60},
        {"down past the page loads the last 15", 45, 30, 28, 4, Move::down, 32, 45},
        {"a page beyond the rows stays as it is", 12, 90, 11, 3, Move::right, 11, 90},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const SharedArchiveEntries rows = newestFirstRows(item.rows);
        std::optional<std::string> selection;
        // No value means nothing is selected; −1 becomes an id that no row carries, as when the
        // selected meeting has left the list. Both cases start over at the first card.
        if (item.selected) {
            selection = *item.selected < 0 ? std::string("GONE") : rows[static_cast<std::size_t>(*item.selected)]->id();
        }
        // move() may raise the limit, so each case gets a pagination of its own; a shared one
        // would carry the growth into the next case.
        ArchiveTimelinePagination pagination;
        pagination.limit = item.limit;
        const auto target = ArchiveGridRules::move(rows, selection, item.columns, item.move, pagination);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(*target, item.target);
        EXPECT_EQ(pagination.limit, item.limitAfter);
        EXPECT_EQ(pagination.batchSize, 30);
    }
    // Without rows there is no card to land on, so the result is empty instead of index 0.
    ArchiveTimelinePagination pagination;
    EXPECT_FALSE(ArchiveGridRules::move({}, std::nullopt, 3, Move::down, pagination).has_value());
}

// An id counts only if the list passed along holds it: the same id that opens a row of the full
// list opens nothing in an empty one. The last line compares addresses, because activation()
// points at the entry the list holds and not at a copy.
TEST(ArchiveGridRulesTest, ReturnAndSpaceOpenOnlyAListedSelection) {
    const SharedArchiveEntries rows = newestFirstRows(3);
    EXPECT_EQ(ArchiveGridRules::activation(rows, std::nullopt), nullptr);
    EXPECT_EQ(ArchiveGridRules::activation(rows, std::string("GONE")), nullptr);
    EXPECT_EQ(ArchiveGridRules::activation({}, rows[0]->id()), nullptr);
    ASSERT_NE(ArchiveGridRules::activation(rows, rows[1]->id()), nullptr);
    EXPECT_EQ(ArchiveGridRules::activation(rows, rows[1]->id()), rows[1].get());
}

// The limit is compared before loadMore() runs, so the first number of a case is the limit of a
// new pagination. With 75 rows it goes from 30 to 60, and the next batch would reach 90 but stops
// at 75. With no rows it stays at 30: loading more does not shrink a limit that already exceeds
// the total.
TEST(ArchiveGridRulesTest, PagesGrowByBatches) {
    struct Case {
        const char* name;
        std::int64_t total;
        std::vector<std::int64_t> limits; // after creation, then after each step
    };
    const std::vector<Case> cases = {
        {"thirty rows: all at once", 30, {30, 30}},
        {"thirty-one rows", 31, {30, 31, 31}},
        {"seventy-five rows: the last step adds fifteen", 75, {30, 60, 75, 75}},
        {"no rows", 0, {30, 30}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ArchiveTimelinePagination pagination;
        for (std::size_t step = 0; step < item.limits.size(); ++step) {
            EXPECT_EQ(pagination.limit, item.limits[step]) << "step " << step;
            pagination.loadMore(item.total);
        }
    }
}

// Selection wins over hovering: a selected card looks the same with and without the pointer on it.
// Hovering alone borrows the accent fill but keeps a fainter border, 0.3 against 1.0.
TEST(ArchiveGridRulesTest, CardColoursByState) {
    using Tone = ArchiveGridRules::Tone;
    using Style = ArchiveGridRules::CardStyle;
    EXPECT_EQ(ArchiveGridRules::cardStyle(true, true), (Style{Tone::accent, 0.07, Tone::accent, 1.0, 2}));
    EXPECT_EQ(ArchiveGridRules::cardStyle(true, false), (Style{Tone::accent, 0.07, Tone::accent, 1.0, 2}));
    EXPECT_EQ(ArchiveGridRules::cardStyle(false, true), (Style{Tone::accent, 0.07, Tone::accent, 0.3, 1}));
    EXPECT_EQ(ArchiveGridRules::cardStyle(false, false), (Style{Tone::secondary, 0.055, Tone::secondary, 0.12, 1}));

    using Badge = ArchiveGridRules::BadgeColor;
    EXPECT_EQ(ArchiveGridRules::badgeColor(SessionState::recording), Badge::red);
    EXPECT_EQ(ArchiveGridRules::badgeColor(SessionState::paused), Badge::orange);
    EXPECT_EQ(ArchiveGridRules::badgeColor(SessionState::incomplete), Badge::orange);
    EXPECT_EQ(ArchiveGridRules::badgeColor(SessionState::finalized), Badge::secondary);
}

// clicked() returns a new order and leaves the old one as it was, hence the assignments. A newly
// clicked column goes to the front ascending and pushes the former first column back as
// tie-breaker; a second click on the front column flips its direction. A column already in the
// list moves instead of appearing twice, as Date does here. Description has no order, so clicking
// it gives back an equal value.
TEST(ArchiveGridRulesTest, HeaderClicksReorderTheComparisons) {
    using Column = ArchiveTableColumn;
    ArchiveTableSortOrder order;
    EXPECT_EQ(order.comparisons, (std::vector<ArchiveTableComparison>{{Column::date, false}}));
    order = order.clicked(Column::duration);
    EXPECT_EQ(order.comparisons,
              (std::vector<ArchiveTableComparison>{{Column::duration, true}, {Column::date, false}}));
    order = order.clicked(Column::duration);
    EXPECT_EQ(order.comparisons,
              (std::vector<ArchiveTableComparison>{{Column::duration, false}, {Column::date, false}}));
    order = order.clicked(Column::date);
    EXPECT_EQ(order.comparisons,
              (std::vector<ArchiveTableComparison>{{Column::date, true}, {Column::duration, false}}));
    EXPECT_EQ(order.clicked(Column::description), order);
}

} // namespace
} // namespace mirvak
