/*
 * Checks how transcript utterances become search passages: where they are joined or split, which
 * times and words a passage carries, and which revisions are used. The helpers build small
 * documents in memory, so nothing touches the disk. Most cases run through one shared chunker
 * whose limits explain the word counts and times in the expectations. The remaining tests cover
 * clamped settings, the choice of revisions and the JSON form of a passage.
 */
#include "MirvakCore/search/SemanticPassageChunker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

std::string wordsText(int count, const std::string& stem = "w") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i ? " " : "") + stem + std::to_string(i);
    }
    return text;
}

// The id is derived from the start time alone, so utterances with equal starts share an id and a
// test cannot tell them apart by it.
TranscriptUtterance utterance(double start, double end, std::string text) {
    TranscriptUtterance u;
    u.id = "u" + std::to_string(start);
    u.start = start;
    u.end = end;
    u.text = std::move(text);
    return u;
}

TranscriptDocument document(std::vector<TranscriptUtterance> utterances, std::string source = "mic",
                            std::string id = "rev") {
    return TranscriptDocument(std::move(id), "meeting", std::move(source), "model", "en", std::move(utterances));
}

struct Expected {
    double start;
    double end;
    std::int64_t wordCount;
};

// Arguments are minimum words, maximum words and the largest pause in seconds. The numbers in the
// Grouping table depend on these three values.
const SemanticPassageChunker chunker(25, 60, 20);

TEST(SemanticPassageChunkerTest, Grouping) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<TranscriptUtterance> utterances;
        std::vector<Expected> passages;
    };
    // With 130 words and a maximum of 60, three pieces are needed; 130 / 3 rounded up gives 44, 44
    // and 42 words. The 13 s are shared out at 0.1 s a word, hence the cuts at 4.4 and 8.8. A tail
    // of 10 words is below the minimum of 25 and joins 50 words to reach exactly 60, but after 55
    // words it would make 65 and stays alone.
    const std::vector<Case> cases = {
        {"no utterances", {}, {}},
        {"only white space or no finite time",
         {utterance(0, 1, " \t\n\u00a0"), utterance(nan, 2, "a b"), utterance(1, inf, "c d")},
         {}},
        {"one short utterance", {utterance(1, 2, wordsText(10))}, {{1, 2, 10}}},
        {"two joined within the gap", {utterance(0, 5, wordsText(20)), utterance(10, 15, wordsText(20))}, {{0, 15, 40}}},
        {"a gap of exactly 20 s joins", {utterance(0, 5, wordsText(10)), utterance(25, 30, wordsText(10))}, {{0, 30, 20}}},
        {"a gap above 20 s separates",
         {utterance(0, 5, wordsText(10)), utterance(25.001, 30, wordsText(10))},
         {{0, 5, 10}, {25.001, 30, 10}}},
        {"a long utterance is split evenly", {utterance(0, 13, wordsText(130))}, {{0, 4.4, 44}, {4.4, 8.8, 44}, {8.8, 13, 42}}},
        {"a short tail is merged", {utterance(0, 5, wordsText(50)), utterance(6, 7, wordsText(10))}, {{0, 7, 60}}},
        {"a tail that does not fit stays apart",
         {utterance(0, 5, wordsText(55)), utterance(6, 7, wordsText(10))},
         {{0, 5, 55}, {6, 7, 10}}},
        {"an end before the start counts as the start", {utterance(8, 3, wordsText(5))}, {{8, 8, 5}}},
        {"the maximum closes a passage early",
         {utterance(0, 1, wordsText(20)), utterance(2, 3, wordsText(45))},
         {{0, 1, 20}, {2, 3, 45}}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto passages = chunker.passages(document(item.utterances));
        // Stops the test on a wrong count, because the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(passages.size(), item.passages.size());
        for (std::size_t i = 0; i < passages.size(); ++i) {
            SCOPED_TRACE(i);
            // The comparison is exact, without a tolerance, so interpolated times such as 4.4 must
            // come out as the very same double.
            EXPECT_EQ(passages[i].start, item.passages[i].start);
            EXPECT_EQ(passages[i].end, item.passages[i].end);
            EXPECT_EQ(passages[i].wordCount, item.passages[i].wordCount);
            EXPECT_EQ(passages[i].sourceID, "mic");
            EXPECT_EQ(passages[i].transcriptID, "rev");
        }
    }
}

TEST(SemanticPassageChunkerTest, TextIsTheWordsJoinedBySingleSpaces) {
    const auto passages =
        chunker.passages(document({utterance(0, 1, "  Hello,\tworld\n\u00a0again "), utterance(2, 3, "and\u2003more")}));
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages[0].text, "Hello, world again and more");
    EXPECT_EQ(passages[0].wordCount, 5);
}

// Order is by start, then by end, then by place in the document. The 0.5 s end puts the fourth
// utterance first, while the two ending at 1 keep their order.
TEST(SemanticPassageChunkerTest, ChunksInTimeOrderKeepingDocumentOrderOnTies) {
    const auto passages = chunker.passages(document({
        utterance(15, 16, "late"),
        utterance(0, 1, "first"),
        utterance(0, 1, "second"),
        utterance(0, 0.5, "earliest-end"),
    }));
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages[0].text, "earliest-end first second late");
    EXPECT_EQ(passages[0].start, 0);
    EXPECT_EQ(passages[0].end, 16);
}

// The minimum is raised to at least 1 and the maximum to at least the minimum: (0, -5) becomes 1
// and 1, and (30, 10) becomes 30 and 30. With a maximum of one word, "a b" gives two passages.
TEST(SemanticPassageChunkerTest, SettingsAreClamped) {
    const SemanticPassageChunker clamped(0, -5, 3);
    EXPECT_EQ(clamped.minimumWords, 1);
    EXPECT_EQ(clamped.maximumWords, 1);
    EXPECT_EQ(clamped.maximumGap, 3);
    EXPECT_EQ(SemanticPassageChunker(30, 10, 1).maximumWords, 30);
    EXPECT_EQ(clamped.passages(document({utterance(0, 2, "a b")})).size(), 2u);
}

// Two revisions share the source "mic", and only r2, which stands later in the list, is kept. The
// app source comes before mic in the result.
TEST(SemanticPassageChunkerTest, LatestRevisionOfEachSourceInSourceOrder) {
    const auto older = document({utterance(0, 1, "old words")}, "mic", "r1");
    const auto newer = document({utterance(0, 1, "new words")}, "mic", "r2");
    const auto system = document({utterance(0, 1, "system words")}, "app", "r3");
    const auto latest = SemanticPassageChunker::latestRevisions({older, system, newer});
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].id, "r3");
    EXPECT_EQ(latest[1].id, "r2");
    EXPECT_TRUE(SemanticPassageChunker::latestRevisions({}).empty());

    const auto passages = chunker.passagesOfLatest({older, system, newer});
    ASSERT_EQ(passages.size(), 2u);
    EXPECT_EQ(passages[0].text, "system words");
    EXPECT_EQ(passages[1].text, "new words");
    EXPECT_EQ(passages[1].transcriptID, "r2");
}

TEST(SemanticPassageChunkerTest, PassageJsonRoundTrip) {
    const SemanticPassage passage{"mic", "rev", 1.5, 2.5, "a b", 2};
    const nlohmann::json json = passage;
    EXPECT_EQ(SemanticPassage::fromJSON(json), passage);
    // A passage without its word count must be refused, not filled in with a default.
    nlohmann::json missing = json;
    missing.erase("wordCount");
    EXPECT_ANY_THROW(SemanticPassage::fromJSON(missing));
}

} // namespace
} // namespace mirvak
