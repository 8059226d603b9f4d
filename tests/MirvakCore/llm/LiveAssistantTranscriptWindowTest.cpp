/*
 * Covers which transcript rows are sent to a model and which lines are due for translation. The
 * window drops invalid rows, applies the scope, sorts by start time and keeps the newest rows that
 * fit a byte budget; truncated tells whether the budget left any out. The planner works on rows
 * paired with the time of their last change, and picks those that are stable and not yet
 * translated in their present wording. Both are tested with the same validity cases, so that they
 * agree on what a usable row is.
 */
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"

#include "MirvakCore/llm/LiveTranslationPlanner.h"
#include "tests/MirvakCore/llm/LiveRows.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirvak {
namespace {

using test::liveRow;

// Comparing ids in sequence checks both the selection and the order of the rows.
std::vector<std::string> ids(const std::vector<LiveTranscriptUpdate>& rows) {
    std::vector<std::string> result;
    for (const LiveTranscriptUpdate& row : rows) {
        result.push_back(row.id);
    }
    return result;
}

TEST(LiveAssistantTranscriptWindow, Timestamps) {
    const double infinity = std::numeric_limits<double>::infinity();
    // seconds, text
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0:00"},
        {-5, "0:00"},
        {infinity, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {59.9, "0:59"},
        {545, "9:05"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {3727, "1:02:07"},
        {315576000, "87660:00:00"},
        {1e12, "87660:00:00"},
    };
    // Seconds are cut, not rounded, so 3599.99 stays at 59:59. Negative and non-finite values read
    // as 0:00, and large ones stop at 315,576,000 seconds, which is 87,660 hours.
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(LiveAssistantTranscriptWindow::timestamp(seconds), text);
    }
}

TEST(LiveAssistantTranscriptWindow, LabelsAndRenderedLines) {
    EXPECT_EQ(LiveAssistantTranscriptWindow::sourceLabel("application_audio"), "Meeting audio");
    EXPECT_EQ(LiveAssistantTranscriptWindow::sourceLabel("microphone:usb"), "Me (microphone)");
    // Anything but application audio, even an empty source, is labelled as the microphone here.
    EXPECT_EQ(LiveAssistantTranscriptWindow::sourceLabel(""), "Me (microphone)");
    // A line feed inside a row becomes a space, which keeps each row on one line of the
    // transcript.
    EXPECT_EQ(LiveAssistantTranscriptWindow::format(liveRow("a", 65.4, 67, "one\ntwo", "application_audio")),
              "[1:05] Meeting audio: one two");

    const LiveAssistantTranscriptWindow window(
        {liveRow("b", 70, 72, "later"), liveRow("a", 65.4, 75, "first", "application_audio")},
        LiveAssistantScope::whole(), LiveAssistantTranscriptWindow::defaultByteBudget);
    EXPECT_EQ(window.formatted(), "[1:05] Meeting audio: first\n[1:10] Me (microphone): later");
    EXPECT_EQ(window.start(), 65.4);
    // The end is the latest end of all rows, not that of the last row: "first" starts earlier but
    // runs to 75, past the 72 of "later".
    EXPECT_EQ(window.end(), 75);
    EXPECT_FALSE(window.truncated);

    const LiveAssistantTranscriptWindow empty({}, LiveAssistantScope::whole(), 100);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.formatted(), "");
    EXPECT_EQ(empty.start(), 0);
    EXPECT_EQ(empty.end(), 0);
}

TEST(LiveAssistantTranscriptWindow, InvalidRowsAreNeverSent) {
    for (const test::ValidityCase& c : test::liveRowValidityCases()) {
        SCOPED_TRACE(c.name);
        // The large budget leaves validity as the only reason for a row to be missing.
        const LiveAssistantTranscriptWindow window({c.update}, LiveAssistantScope::whole(), 1'000'000);
        EXPECT_EQ(window.lines.size(), c.valid ? 1u : 0u);
        // The row last changed 100 seconds ago, far beyond the planner's waiting time, so here too
        // only validity decides.
        const auto batch = LiveTranslationPlanner::next({{c.update, Date{0}}}, {}, Date{100}, false);
        EXPECT_EQ(batch.size(), c.valid ? 1u : 0u);
    }
}

TEST(LiveAssistantTranscriptWindow, Scopes) {
    // Latest end 600; with the last 120 seconds the boundary is 480.
    const std::vector<LiveTranscriptUpdate> rows = {liveRow("out", 470, 480), liveRow("in", 471, 480.5),
                                                    liveRow("last", 590, 600)};
    const auto lastTwoMinutes = LiveAssistantTranscriptWindow(rows, LiveAssistantScope::lastSecondsOf(120), 48000);
    // A row belongs to the scope if it ends after the boundary, wherever it starts. "in" runs from
    // 471 to 480.5 and is kept whole, while "out" ends exactly at 480 and is left out.
    EXPECT_EQ(ids(lastTwoMinutes.lines), (std::vector<std::string>{"in", "last"}));
    // Rows outside the scope were not asked for, so leaving them out does not count as truncation.
    EXPECT_FALSE(lastTwoMinutes.truncated);

    // A span that is zero, negative or not finite selects nothing; infinity is not taken to mean
    // the whole transcript.
    for (double seconds : {0.0, -3.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(seconds);
        const auto window = LiveAssistantTranscriptWindow(rows, LiveAssistantScope::lastSecondsOf(seconds), 48000);
        EXPECT_TRUE(window.isEmpty());
        EXPECT_FALSE(window.truncated);
    }
    EXPECT_EQ(LiveAssistantTranscriptWindow(rows, LiveAssistantScope::whole(), 48000).lines.size(), 3u);
}

TEST(LiveAssistantTranscriptWindow, BudgetKeepsTheNewestRows) {
    // Each rendered line "[0:0n] Me (microphone): xxxx" is 28 bytes, 29 with
    // its line feed.
    const std::vector<LiveTranscriptUpdate> rows = {liveRow("1", 1, 2, "xxxx"), liveRow("2", 2, 3, "xxxx"),
                                                    liveRow("3", 3, 4, "xxxx")};
    ASSERT_EQ(LiveAssistantTranscriptWindow::format(rows[0]).size(), 28u);
    struct Case {
        const char* name;
        std::int64_t budget;
        std::vector<std::string> lines;
        bool truncated;
    };
    // The line feed is charged for the last row as well: three rows need 3 × 29 = 87 bytes, and a
    // single one needs 29, so 28 holds none. A window left empty by its budget is still marked as
    // truncated.
    const std::vector<Case> cases = {
        {"all fit", 87, {"1", "2", "3"}, false},
        {"one byte short", 86, {"2", "3"}, true},
        {"only the newest", 29, {"3"}, true},
        {"nothing fits", 28, {}, true},
        {"zero", 0, {}, true},
        {"negative", -10, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiveAssistantTranscriptWindow window(rows, LiveAssistantScope::whole(), c.budget);
        EXPECT_EQ(ids(window.lines), c.lines);
        EXPECT_EQ(window.truncated, c.truncated);
    }
    // An older, shorter row never stands in for a newer one that did not
    // fit.
    const LiveAssistantTranscriptWindow window({liveRow("short", 1, 2, "x"), liveRow("long", 3, 4, std::string(100, 'y'))},
                                               LiveAssistantScope::whole(), 40);
    // The newer row needs 125 bytes and the older one only 26, which would fit into 40. Taking it
    // would leave a gap at the recent end of the transcript, so the search stops at the first row
    // that does not fit.
    EXPECT_TRUE(window.isEmpty());
    EXPECT_TRUE(window.truncated);
}

TEST(LiveAssistantTranscriptWindow, EqualStartsAreOrderedById) {
    const LiveAssistantTranscriptWindow window({liveRow("b", 5, 6), liveRow("a", 5, 7), liveRow("c", 1, 2)},
                                               LiveAssistantScope::whole(), 48000);
    // "a" comes before "b" because both start at 5, although "a" ends later. The tie rule keeps
    // the order independent of the order of input.
    EXPECT_EQ(ids(window.lines), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(LiveTranslationPlanner, WaitsForStableLinesUnlessFlushing) {
    const Date now{1000};
    const LiveTranscriptUpdate line = liveRow("a", 1, 2, "hello");
    // name, seconds since the last change, flush, picked
    const std::vector<std::tuple<const char*, double, bool, bool>> cases = {
        {"7.9 s", 7.9, false, false},
        {"7.9 s flushed", 7.9, true, true},
        {"8 s", 8, false, true},
        {"just changed flushed", 0, true, true},
    };
    for (const auto& [name, age, flush, picked] : cases) {
        SCOPED_TRACE(name);
        // The age is measured from the last change to now, and 8 seconds already count as stable.
        // Flushing drops the wait altogether, even for a line changed at this moment.
        const auto batch = LiveTranslationPlanner::next({{line, Date{now.secondsSince1970 - age}}}, {}, now, flush);
        EXPECT_EQ(batch.size(), picked ? 1u : 0u);
    }
}

TEST(LiveTranslationPlanner, SendsALineAgainOnlyAfterItsTextChanged) {
    const Date now{1000};
    // The map holds, for each line id, the source text that was last translated, so a line with
    // different text is due again.
    const std::map<std::string, std::string> translated = {{"a", "hello"}};
    // Even a flush does not send unchanged text a second time.
    EXPECT_TRUE(LiveTranslationPlanner::next({{liveRow("a", 1, 2, "hello"), Date{0}}}, translated, now, true).empty());
    // Changed text has to become stable first: the change at 995 is 5 seconds old and must wait,
    // while the one at 992 is 8 seconds old and is sent.
    EXPECT_TRUE(
        LiveTranslationPlanner::next({{liveRow("a", 1, 2, "hello there"), Date{995}}}, translated, now, false).empty());
    EXPECT_EQ(
        LiveTranslationPlanner::next({{liveRow("a", 1, 2, "hello there"), Date{992}}}, translated, now, false).size(),
        1u);
}

TEST(LiveTranslationPlanner, BatchesTheTwelveEarliest) {
    std::vector<LiveTranslationPlanner::Candidate> candidates;
    // The candidates arrive latest first, so the planner has to sort before it cuts the batch.
    for (int index = 20; index > 0; --index) {
        candidates.push_back({liveRow("r" + std::to_string(index), index, index + 0.5), Date{0}});
    }
    const auto batch = LiveTranslationPlanner::next(candidates, {}, Date{100}, false);
    ASSERT_EQ(batch.size(), LiveTranslationPlanner::batchSize);
    EXPECT_EQ(batch.front().id, "r1");
    // The order is by start time and not by id; sorted as text, "r10" would come before "r2" and
    // the twelfth would be "r2". The eight later lines are left for another call.
    EXPECT_EQ(batch.back().id, "r12");
}

} // namespace
} // namespace mirvak
