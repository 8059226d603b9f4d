// The long column of moment rows: the first rows at once, the rest on later
// turns of the event loop, all of them in order in the end, and nothing
// more once the column is gone; a list cut at its limit says so.

#include "Mirvak/explore-views/ExploreMomentRows.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace mirvak::test {
namespace {

class ExploreMomentRowsTest : public ExploreViewsFixture {
protected:
    // Numbers the texts and spaces the offsets one second apart, from 10 upward, so every row can
    // be told from its neighbours and its place in the list can be checked.
    std::vector<ExploreMomentRows::Entry> entries(std::size_t count) {
        std::vector<ExploreMomentRows::Entry> made;
        for (std::size_t index = 0; index < count; ++index) {
            ExploreMoment moment = momentOf(weeklyID, "Weekly sync", 10.0 + static_cast<double>(index));
            moment.text = "Line " + std::to_string(index);
            ExploreMomentRow::Options options;
            options.showsMeeting = true;
            made.emplace_back(std::move(moment), std::move(options));
        }
        return made;
    }
};

TEST_F(ExploreMomentRowsTest, TheTailIsMadeOnLaterTurnsAndEveryRowIsListedInOrder) {
    ExploreMomentRows rows(theme, *store, entries(130));
    // Nothing has run the event loop yet, so these are the rows the constructor made. The total
    // already counts all 130.
    EXPECT_EQ(rows.madeCount(), ExploreMomentRows::firstBatch);
    EXPECT_EQ(rows.totalCount(), 130u);
    ASSERT_TRUE(serveUntil([&] { return rows.madeCount() == 130; }));
    // Qt lists children in the order they were added, so this also checks the order of creation.
    // Only direct children are wanted, as the column adds its rows to itself.
    const auto made = rows.findChildren<ExploreMomentRow*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(made.size(), 130);
    for (int index = 0; index < made.size(); ++index) {
        EXPECT_EQ(made[index]->moment().text, "Line " + std::to_string(index));
    }

    ExploreMomentRows few(theme, *store, entries(3));
    EXPECT_EQ(few.madeCount(), 3u) << "a short list is whole at once";
}

TEST_F(ExploreMomentRowsTest, AColumnTakenDownBeforeItsTailMakesNothingMore) {
    // On the heap so that it can be destroyed while its tail is still pending. Running the event
    // loop afterwards gives a leftover batch its chance to fire; the check is that this does no
    // harm.
    auto rows = std::make_unique<ExploreMomentRows>(theme, *store, entries(200));
    rows.reset();
    QApplication::processEvents();
    SUCCEED() << "the pending batch went with the column";

    ExploreMomentRows finished(theme, *store, entries(100));
    // Makes the remaining rows at once, without a turn of the event loop.
    finished.finish();
    EXPECT_EQ(finished.madeCount(), 100u);
}

TEST_F(ExploreMomentRowsTest, ACutListSaysHowManyOfHowManyItLists) {
    // The last argument is the full number of moments. It is larger than the number of entries,
    // and that difference is what brings the footnote.
    ExploreMomentRows cut(theme, *store, entries(ExploreMomentRows::listLimit), nullptr, 133340);
    const auto* note = cut.findChild<QLabel*>("exploreMomentRowsFootnote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text().toStdString(), ExploreMomentRows::footnote(200, 133340));
    EXPECT_EQ(cut.totalCount(), ExploreMomentRows::listLimit) << "only the listed rows are held";

    // No footnote appears when the total equals the listed rows, nor below when no total is given.
    ExploreMomentRows whole(theme, *store, entries(3), nullptr, 3);
    EXPECT_EQ(whole.findChild<QLabel*>("exploreMomentRowsFootnote"), nullptr);
    ExploreMomentRows unknown(theme, *store, entries(3));
    EXPECT_EQ(unknown.findChild<QLabel*>("exploreMomentRowsFootnote"), nullptr);

    EXPECT_EQ(ExploreMomentRows::footnote(200, 133340, "en_US"), "Showing the first 200 of 133,340.");
    // The locale changes only the grouping of the numbers; the sentence stays the same.
    EXPECT_EQ(ExploreMomentRows::footnote(200, 1000, "de_DE"), "Showing the first 200 of 1.000.");
    EXPECT_EQ(ExploreMomentRows::footnote(200, 200), "");
}

} // namespace
} // namespace mirvak::test
