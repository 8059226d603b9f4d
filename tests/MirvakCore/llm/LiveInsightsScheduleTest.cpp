/*
 * Checks when live insights are refreshed. changedBytes measures how much transcript text is new
 * since the previous reading, and shouldRefresh weighs such a number against the time passed and a
 * flush. Time is handed in as plain seconds, so the limits are tested without waiting.
 */
#include "MirvakCore/llm/LiveInsightsSchedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

TEST(LiveInsightsScheduleTest, ShouldRefreshTable) {
    // Columns: name, changed bytes, seconds since the last refresh (none
    // before the first), flush, refresh.
    struct Case {
        const char* name;
        std::int64_t bytes;
        std::optional<double> seconds;
        bool flush;
        bool refresh;
    };
    // No change means no refresh, whatever else holds. Otherwise a flush is enough, or 280 bytes
    // once 20 s have passed, or a single byte once 60 s have passed. Before the first refresh
    // there is no time to go by, so the 280 bytes decide.
    const std::vector<Case> cases{
        {"nothing changed, flushing", 0, std::nullopt, true, false},
        {"one byte, flushing", 1, std::nullopt, true, true},
        {"one byte, flushing right after a refresh", 1, 0.0, true, true},
        {"first refresh needs 280", 279, std::nullopt, false, false},
        {"first refresh at 280", 280, std::nullopt, false, true},
        {"279 after 30 s", 279, 30.0, false, false},
        {"280 after 30 s", 280, 30.0, false, true},
        {"279 at 59.9 s", 279, 59.9, false, false},
        {"one byte after 60 s", 1, 60.0, false, true},
        {"280 at 20 s", 280, 20.0, false, true},
        {"280 at 19.9 s", 280, 19.9, false, false},
        {"10,000 at 19 s", 10'000, 19.0, false, false},
        {"nothing after an hour", 0, 3600.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveInsightsSchedule::shouldRefresh(c.bytes, c.seconds, c.flush), c.refresh);
    }
}

TEST(LiveInsightsScheduleTest, ChangedBytesCountNewAndRevisedRowsWhole) {
    const std::vector<LiveTranscriptUpdate> rows{{"a", "microphone", 0, 2, "unchanged"},
                                                 {"b", "microphone", 2, 4, "revised text é"},
                                                 {"c", "application_audio", 4, 6, "brand new"}};
    // Row a matches its old text and counts nothing, b counts in full although it merely grew, and
    // "gone" has no row any more and is ignored.
    const std::map<std::string, std::string> previous{{"a", "unchanged"}, {"b", "revised"}, {"gone", "vanished row"}};
    EXPECT_EQ(LiveInsightsSchedule::changedBytes(rows, previous),
              static_cast<std::int64_t>(std::string("revised text é").size() + std::string("brand new").size()));
    // Against an empty map all rows are new. The é takes two bytes in UTF-8, so the middle text
    // has 15 bytes for 14 characters.
    EXPECT_EQ(LiveInsightsSchedule::changedBytes(rows, {}), 9 + 15 + 9);
    EXPECT_EQ(LiveInsightsSchedule::changedBytes({}, previous), 0);
}

} // namespace
} // namespace mirvak
