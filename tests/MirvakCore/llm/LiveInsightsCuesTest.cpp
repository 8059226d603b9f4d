#include "MirvakCore/llm/LiveInsightsCues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using Item = LiveInsightsDraft::Item;

TEST(LiveInsightsCuesTest, DraftTable) {
    const std::string line = "I'll send the deck by Friday. Thanks everyone.";
    // Columns: name, row, drafted follow-ups.
    struct Case {
        const char* name;
        LiveTranscriptUpdate row;
        std::vector<Item> followUps;
    };
    const std::vector<Case> cases{
        {"microphone: owned by Me",
         {"r1", "microphone", 95.4, 99, line},
         {Item{"I'll send the deck by Friday.", std::nullopt, std::string("Me"), {"1:35"}}}},
        {"meeting audio: no owner",
         {"r1", "application_audio", 3700, 3704, line},
         {Item{"I'll send the deck by Friday.", std::nullopt, std::nullopt, {"1:01:40"}}}},
        {"longer than 16 seconds", {"r1", "microphone", 0, 16.5, line}, {}},
        {"exactly 16 seconds", {"r1", "microphone", 0, 16, line}, {Item{"I'll send the deck by Friday.", std::nullopt, std::string("Me"), {"0:00"}}}},
        {"empty text", {"r1", "microphone", 0, 2, ""}, {}},
        {"no source", {"r1", "", 0, 2, line}, {}},
        {"no commitment", {"r1", "microphone", 0, 2, "The weather was lovely today."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiveInsightsDraft draft = LiveInsightsCues::draft({c.row});
        EXPECT_EQ(draft.followUps, c.followUps);
        EXPECT_TRUE(draft.questions.empty());
        EXPECT_TRUE(draft.inconsistencies.empty());
    }
}

TEST(LiveInsightsCuesTest, RowsInGivenOrderWithRepeatsKept) {
    const std::vector<LiveTranscriptUpdate> rows{
        {"b", "microphone", 20, 24, "Please review the budget by Monday."},
        {"a", "microphone", 10, 14, "I'll send the deck by Friday."},
        {"c", "application_audio", 30, 34, "I'll send the deck by Friday."}};
    const LiveInsightsDraft draft = LiveInsightsCues::draft(rows);
    ASSERT_EQ(draft.followUps.size(), 3u);
    EXPECT_EQ(draft.followUps[0].citations, std::vector<std::string>{"0:20"});
    EXPECT_EQ(draft.followUps[1].citations, std::vector<std::string>{"0:10"});
    EXPECT_EQ(draft.followUps[2].text, draft.followUps[1].text);
}

// Refreshes through a memo draft what a fresh reading drafts, as rows are
// added, edited, repeated and removed between them.
TEST(LiveInsightsCuesTest, AMemoChangesNothingAcrossRefreshes) {
    std::vector<LiveTranscriptUpdate> rows{
        {"r1", "microphone", 0, 4, "I'll send the deck by Friday. Thanks everyone."},
        {"r2", "application_audio", 5, 9, "Can you review the budget before Monday?"},
    };
    LiveInsightsCues::Memo memo;
    const auto same = [&] { EXPECT_EQ(LiveInsightsCues::draft(rows, memo).followUps, LiveInsightsCues::draft(rows).followUps); };
    same();
    rows.push_back({"r3", "microphone", 10, 14, "We need to book the venue."});
    same();
    rows[0].text = "The weather was lovely today.";
    same();
    rows.push_back({"r4", "application_audio", 15, 19, rows[1].text});
    same();
    rows.erase(rows.begin() + 1);
    same();
    rows[0].text = "I'll send the deck by Friday. Thanks everyone.";
    same();
}

} // namespace
} // namespace mirvak
