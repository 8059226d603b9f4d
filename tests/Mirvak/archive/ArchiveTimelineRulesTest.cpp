// The timeline's decisions without a display: order, page growth, day
// headings and the footer's texts.
#include "Mirvak/archive/ArchiveTimelineRules.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// The start time is set before the entry is built from the meeting. The path uses the identifier,
// not the title, so entries that share the default title do not share a path on that account.
ArchiveEntry at(double seconds, const std::string& title = "M") {
    Meeting meeting(title, 0, {});
    meeting.startedAt = Date{seconds};
    return ArchiveEntry("/library/" + meeting.id(), meeting);
}

TEST(ArchiveTimelineRulesTest, NewestFirstThenSmallerIdentifierFirst) {
    const SharedArchiveEntries entries =
        sharedArchiveEntries({at(100, "old"), at(300, "tieA"), at(200, "middle"), at(300, "tieB")});
    // The result holds positions in entries, not the entries themselves: starts of 100, 300, 200
    // and 300 put positions 1 and 3 first, then 2, then 0.
    const std::vector<std::size_t> order = ArchiveTimelineRules::newestFirst(entries);
    ASSERT_EQ(order.size(), 4u);
    // The tied meetings' identifiers are not fixed by the test, so which one comes first is worked
    // out at run time.
    const bool aFirst = entries[1]->id() < entries[3]->id();
    EXPECT_EQ(order[0], aFirst ? 1u : 3u);
    EXPECT_EQ(order[1], aFirst ? 3u : 1u);
    EXPECT_EQ(order[2], 2u);
    EXPECT_EQ(order[3], 0u);
    EXPECT_TRUE(ArchiveTimelineRules::newestFirst({}).empty());
}

TEST(ArchiveTimelineRulesTest, PaginationGrowsByOneBatchUpToTheTotal) {
    // name, total, growth steps, expected limit, expected shown, more left
    struct Case {
        const char* name;
        std::int64_t total;
        int steps;
        // The limit may exceed what is shown: with no recordings it is still 30 while 0 are shown.
        std::int64_t limit;
        std::int64_t shown;
        bool more;
    };
    const std::vector<Case> cases = {
        {"empty", 0, 0, 30, 0, false},
        {"exactlyOnePage", 30, 0, 30, 30, false},
        {"exactlyOnePageGrowsNot", 30, 1, 30, 30, false},
        {"oneMore", 31, 0, 30, 30, true},
        {"oneMoreGrown", 31, 1, 31, 31, false},
        {"seventyFiveOnce", 75, 1, 60, 60, true},
        {"seventyFiveTwice", 75, 2, 75, 75, false},
        {"seventyFiveThrice", 75, 3, 75, 75, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ArchiveTimelinePagination pagination;
        for (int step = 0; step < each.steps; ++step) {
            // Each step adds 30 but stops at the total: for 75 the limit goes 30, 60, 75 and a
            // third step leaves it at 75.
            pagination.loadMore(each.total);
        }
        EXPECT_EQ(pagination.limit, each.limit);
        EXPECT_EQ(pagination.shown(each.total), each.shown);
        EXPECT_EQ(pagination.hasMore(each.total), each.more);
        EXPECT_EQ(pagination.batchSize, 30);
    }
}

TEST(ArchiveTimelineRulesTest, AGrownLimitOutlivesFewerRows) {
    ArchiveTimelinePagination pagination;
    // Two steps are needed to get from the first page of 30 through 60 to 90.
    pagination.loadMore(90);
    pagination.loadMore(90);
    ASSERT_EQ(pagination.limit, 90);
    pagination.loadMore(12); // a filter leaves 12 rows: nothing lowers the limit
    EXPECT_EQ(pagination.limit, 90);
    EXPECT_EQ(pagination.shown(12), 12);
    EXPECT_EQ(ArchiveTimelineRules::footerState(pagination, 12), ArchiveTimelineRules::FooterState::caughtUp);
    EXPECT_EQ(pagination.shown(90), 90);
    // One row beyond the limit of 90 is enough to offer more.
    EXPECT_EQ(ArchiveTimelineRules::footerState(pagination, 91), ArchiveTimelineRules::FooterState::moreToLoad);
}

TEST(ArchiveTimelineRulesTest, HeadingsOpenEachDayOfTheUsersZone) {
    // The zone must be set before ZonedCalendar::current() is called, or the headings would follow
    // the zone of the machine running the test.
    test::ScopedTimeZone lisbon("Europe/Lisbon");
    const ZonedCalendar calendar = ZonedCalendar::current();
    // 2026-07-01 00:10 and 2026-06-30 23:50 Lisbon summer time (UTC+1), and
    // a second meeting of 30 June.
    const Date afterMidnight{1'782'861'000};
    const Date beforeMidnight{1'782'859'800};
    const Date sameEvening{1'782'856'200};
    // Dates run newest first, and a row opens a day when its local day differs from that of the
    // row before. The first row has none before it, so it always gets a heading.
    EXPECT_EQ(ArchiveTimelineRules::dayHeadings({afterMidnight, beforeMidnight, sameEvening}, calendar),
              (std::vector<bool>{true, true, false}));
    // One hour west the two are the same day.
    test::ScopedTimeZone azores("Atlantic/Azores");
    // The calendar is fetched anew after the zone changes. Here the two times read 23:10 and 22:50
    // on 30 June, so only the first gets a heading.
    EXPECT_EQ(ArchiveTimelineRules::dayHeadings({afterMidnight, beforeMidnight}, ZonedCalendar::current()),
              (std::vector<bool>{true, false}));
    EXPECT_TRUE(ArchiveTimelineRules::dayHeadings({}, calendar).empty());
}

TEST(ArchiveTimelineRulesTest, FooterTexts) {
    EXPECT_EQ(ArchiveTimelineRules::shownOfTotal(30, 45), "30 of 45");
    // A hex escape takes in every hex digit that follows it. The letter r is not one, so the
    // literal needs no split there.
    EXPECT_EQ(ArchiveTimelineRules::caughtUp(31), "31 recordings · You\xE2\x80\x99re all caught up");
    // Only a total of exactly 1 takes the singular; 0 is plural.
    EXPECT_EQ(ArchiveTimelineRules::caughtUp(1), "1 recording · You\xE2\x80\x99re all caught up");
    EXPECT_EQ(ArchiveTimelineRules::caughtUp(0), "0 recordings · You\xE2\x80\x99re all caught up");
    // The symbols are C strings, so they are compared by content and not by pointer.
    EXPECT_STREQ(ArchiveTimelineRules::footerSymbol(ArchiveTimelineRules::FooterState::moreToLoad), "ellipsis");
    EXPECT_STREQ(ArchiveTimelineRules::footerSymbol(ArchiveTimelineRules::FooterState::caughtUp), "checkmark");
}

} // namespace
} // namespace mirvak
