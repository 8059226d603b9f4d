/*
 * Pins what LiveInsightsCues::draft makes of transcript rows: the sentence that holds a commitment
 * becomes a follow-up, with an owner taken from the row's source and a citation taken from its
 * start. The first test settles the result for a single row and the second the order of several.
 * The last two spell out no expected items; they compare a draft with one made without a memo, or
 * row by row. A Memo carries state from one call to the next, so those tests change rows between
 * calls that share it.
 */
#include "MirvakCore/llm/LiveInsightsCues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using Item = LiveInsightsDraft::Item;

TEST(LiveInsightsCuesTest, DraftTable) {
    // The second sentence holds no commitment, so a draft that took over the row's whole text
    // would fail the comparison.
    const std::string line = "I'll send the deck by Friday. Thanks everyone.";
    // Columns: name, row, drafted follow-ups.
    struct Case {
        const char* name;
        LiveTranscriptUpdate row;
        std::vector<Item> followUps;
    };
    // Starts turn into clock times: 95.4 s is 60 + 35 and reads 1:35, while 3700 s is 3600 + 60 +
    // 40 and gains an hour field, 1:01:40. A length of 16 s still counts.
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
    // The starts run 20, 10, 30, so sorting by time would put 0:10 first and fail here.
    const LiveInsightsDraft draft = LiveInsightsCues::draft(rows);
    ASSERT_EQ(draft.followUps.size(), 3u);
    EXPECT_EQ(draft.followUps[0].citations, std::vector<std::string>{"0:20"});
    EXPECT_EQ(draft.followUps[1].citations, std::vector<std::string>{"0:10"});
    // Just the texts are compared, because owner and citation differ between a microphone row and
    // a meeting audio row.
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
    // Captures by reference, so each call sees the rows as they are now and the memo as earlier
    // calls left it.
    const auto same = [&] { EXPECT_EQ(LiveInsightsCues::draft(rows, memo).followUps, LiveInsightsCues::draft(rows).followUps); };
    same();
    rows.push_back({"r3", "microphone", 10, 14, "We need to book the venue."});
    same();
    // The id stays r1 while the text changes, so a memo that went by id alone would bring back the
    // old follow-up.
    rows[0].text = "The weather was lovely today.";
    same();
    // Same text and source as r2 but another start: the new item has to cite 0:15, not a
    // remembered 0:05.
    rows.push_back({"r4", "application_audio", 15, 19, rows[1].text});
    same();
    // Removes r2 while r4 still has its text, so one of the two equal follow-ups must survive.
    rows.erase(rows.begin() + 1);
    same();
    rows[0].text = "I'll send the deck by Friday. Thanks everyone.";
    same();
}

// A long transcript is judged on several threads at once: the draft is
// still the rows' own drafts one after the other, invalid rows and repeats
// included, with and without a memo.
TEST(LiveInsightsCuesTest, ALongTranscriptDraftsWhatEachRowDraftsAlone) {
    const std::vector<std::string> texts{
        "I'll send the deck by Friday. Thanks everyone.", "The weather was lovely today.",
        "Can you review the budget before Monday?", "",
        "We need to book the venue. Please update the plan by tomorrow.", "Um, so, let's see."};
    std::vector<LiveTranscriptUpdate> rows;
    for (int index = 0; index < 300; ++index) {
        // Rows start 5 s apart and last 4 s, or 20 s where the index divides by seven. Of the six
        // texts, the first and fourth get a numbered suffix that differs each time round; the
        // other four recur word for word.
        const double start = index * 5.0;
        // Every seventh row runs too long to count.
        rows.push_back({"row-" + std::to_string(index), index % 2 == 0 ? "microphone" : "application_audio", start,
                        start + (index % 7 == 0 ? 20 : 4),
                        texts[static_cast<std::size_t>(index) % texts.size()] +
                            (index % 3 == 0 ? " Number " + std::to_string(index) + " is due next week." : "")});
    }
    std::vector<Item> alone;
    for (const LiveTranscriptUpdate& row : rows) {
        for (const Item& item : LiveInsightsCues::draft({row}).followUps) {
            alone.push_back(item);
        }
    }
    // Guards against a hollow pass, as two empty lists would also compare equal.
    ASSERT_GT(alone.size(), 100u);
    EXPECT_EQ(LiveInsightsCues::draft(rows).followUps, alone);
    LiveInsightsCues::Memo memo;
    EXPECT_EQ(LiveInsightsCues::draft(rows, memo).followUps, alone);
    // Row 299 lasts 4 s (299 % 7 is 5), so its new text counts, and the memo filled by the call
    // above must not hide it.
    rows.back().text = "I will call the vendor by Thursday.";
    alone.clear();
    for (const LiveTranscriptUpdate& row : rows) {
        for (const Item& item : LiveInsightsCues::draft({row}).followUps) {
            alone.push_back(item);
        }
    }
    EXPECT_EQ(LiveInsightsCues::draft(rows, memo).followUps, alone);
}

} // namespace
} // namespace mirvak
