/*
 * Tests a transcript row's validity and JSON form, then the history that collects rows through
 * append(). The history refuses invalid rows, replaces a row that comes again under the same id,
 * sorts by start and then id, and holds 300 rows at most. The tests read its rows directly after
 * each series of appends.
 */
#include "MirvakCore/llm/LiveTranscriptHistory.h"

#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/llm/LiveRows.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

LiveTranscriptUpdate row(std::string id, double start, double end, std::string text = "words") {
    return test::liveRow(std::move(id), start, end, std::move(text));
}

TEST(LiveTranscriptUpdate, Validity) {
    for (const test::ValidityCase& c : test::liveRowValidityCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.update.isValid(), c.valid);
        LiveTranscriptHistory history;
        // The id differs from those in the table, so an accepted case adds a second row instead of
        // replacing this one, and the size tells whether it was taken.
        history.append(row("kept", 0, 1));
        history.append(c.update);
        EXPECT_EQ(history.rows.size(), c.valid ? 2u : 1u);
    }
}

TEST(LiveTranscriptUpdate, JsonNeedsEveryKey) {
    // The end is an integer here but a floating-point number in the row; the JSON library compares
    // 2 and 2.0 as equal, so the round trip still matches.
    const nlohmann::json full = {{"id", "a"}, {"sourceID", "application_audio"}, {"start", 1.5}, {"end", 2}, {"text", "hi"}};
    EXPECT_EQ(LiveTranscriptUpdate::fromJSON(full), (LiveTranscriptUpdate{"a", "application_audio", 1.5, 2, "hi"}));
    nlohmann::json written;
    to_json(written, LiveTranscriptUpdate::fromJSON(full));
    EXPECT_EQ(written, full);
    // Removes one key at a time from a fresh copy, so each failure belongs to that key alone.
    for (const char* key : {"id", "sourceID", "start", "end", "text"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = full;
        missing.erase(key);
        EXPECT_THROW(LiveTranscriptUpdate::fromJSON(missing), json::DecodingError);
    }
}

TEST(LiveTranscriptHistory, RevisedRowReplacesTheOldOneAndMovesToItsNewTime) {
    LiveTranscriptHistory history;
    history.append(row("a", 0, 2, "hello"));
    history.append(row("b", 3, 4, "there"));
    // The start moves from 0 to 5, past row b, so replacing the row in its old place would leave
    // the history out of order.
    history.append(row("a", 5, 6, "hello everyone"));
    ASSERT_EQ(history.rows.size(), 2u);
    EXPECT_EQ(history.rows[0], row("b", 3, 4, "there"));
    EXPECT_EQ(history.rows[1], row("a", 5, 6, "hello everyone"));
}

TEST(LiveTranscriptHistory, OrdersByStartThenById) {
    LiveTranscriptHistory history;
    history.append(row("c", 2, 3));
    history.append(row("b", 1, 2));
    // Ties with c on the start, and the id puts it first although it ends later.
    history.append(row("a", 2, 4));
    ASSERT_EQ(history.rows.size(), 3u);
    EXPECT_EQ(history.rows[0].id, "b");
    EXPECT_EQ(history.rows[1].id, "a");
    EXPECT_EQ(history.rows[2].id, "c");
}

TEST(LiveTranscriptHistory, KeepsThe300Latest) {
    LiveTranscriptHistory history;
    // Starts run from 10 to 309, which leaves room below for the row at 0 that is appended last.
    for (int index = 0; index < 300; ++index) {
        history.append(row("r" + std::to_string(index), 10 + index, 11 + index));
    }
    ASSERT_EQ(history.rows.size(), 300u);
    // This would be row 301, so r0 with the earliest start has to go.
    history.append(row("new", 400, 401));
    ASSERT_EQ(history.rows.size(), 300u);
    EXPECT_EQ(history.rows.front().id, "r1");
    EXPECT_EQ(history.rows.back().id, "new");

    // Older than everything kept: added and dropped again.
    const LiveTranscriptHistory before = history;
    history.append(row("old", 0, 1));
    EXPECT_EQ(history, before);
}

} // namespace
} // namespace mirvak
