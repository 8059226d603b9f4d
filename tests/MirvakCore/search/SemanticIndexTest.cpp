/*
 * Checks which passages a search over an in-memory index returns, with what scores and in what
 * order, and that changes, copies and threads do not disturb the answer. The helpers use
 * two-number vectors against the query [1, 0], so a chunk's score is simply the number the test
 * gave it. Most searches are reduced to meeting, start and score and compared exactly. The last
 * test replaces these small vectors with random ones and compares each score with a separately
 * computed dot product.
 */
#include "MirvakCore/search/SemanticIndex.h"
#include "MirvakCore/search/SemanticVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

constexpr auto en = SemanticLanguage::english;
constexpr auto pt = SemanticLanguage::portuguese;

// A chunk whose similarity to the query [1, 0] is exactly `similarity`.
SemanticChunk chunk(double start, double end, float similarity, SemanticLanguage language = en,
                    std::string source = "mic") {
    // The second number brings the vector to unit length: 0.6 is paired with 0.8. The similarity
    // must lie between -1 and 1, or the square root is not a number.
    return SemanticChunk{SemanticPassage{source, "rev", start, end, "text at " + std::to_string(start), 1}, language, {similarity, std::sqrt(1 - similarity * similarity)}};
}

SemanticMeetingIndex meeting(std::string id, std::vector<SemanticChunk> chunks) {
    return SemanticMeetingIndex{std::move(id), "rev", "model", std::move(chunks)};
}

std::map<SemanticLanguage, SemanticQueryVector> query(std::vector<SemanticLanguage> languages = {en}) {
    std::map<SemanticLanguage, SemanticQueryVector> queries;
    for (auto language : languages) {
        // With baseline 0 and weight 1 the calibrated score equals the similarity, so expected
        // scores can be written as the numbers given to chunk().
        queries[language] = SemanticQueryVector{{1, 0}, 0, 1};
    }
    return queries;
}

// At most 30 results, a minimum score of 0.12, three passages per meeting and a tolerance of 5 s.
const SemanticSearchOptions options(30, 0.12f, 3, 5);

struct Hit {
    std::string meetingID;
    double start;
    float score;
    bool operator==(const Hit&) const = default;
};

std::vector<Hit> hits(const std::vector<SemanticSearchResult>& results) {
    std::vector<Hit> out;
    for (const auto& r : results) {
        out.push_back({r.meetingID, r.start, r.score});
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Hit;
// failures then read like a@10:0.9.
void PrintTo(const Hit& hit, std::ostream* os) {
    *os << hit.meetingID << "@" << hit.start << ":" << hit.score;
}

TEST(SemanticSearchValuesTest, CalibratedScore) {
    struct Case {
        const char* name;
        float baseline;
        float weight;
        float similarity;
        float score;
    };
    // The score is weight × (similarity − baseline) / (1 − baseline): for the first row 0.4 / 0.8
    // = 0.5, for the last −0.25 / 0.5 = −0.5. The baseline is first held between −0.5 and 0.95,
    // which keeps the divisor at 0.05 or more, so a baseline near 1 cannot blow the score up.
    const std::vector<Case> cases = {
        {"baseline 0.2, similarity 0.6", 0.2f, 1, 0.6f, 0.5f},
        {"similarity at the baseline", 0.3f, 1, 0.3f, 0},
        {"perfect match scores the weight", 0.3f, 0.75f, 1, 0.75f},
        {"baseline 0.99 acts as 0.95", 0.99f, 1, 1, 1},
        {"baseline 0.99 acts as 0.95 (below)", 0.99f, 1, 0.95f, 0},
        {"baseline -0.7 acts as -0.5", -0.7f, 1, -0.5f, 0},
        {"below the baseline is negative", 0.5f, 1, 0.25f, -0.5f},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_FLOAT_EQ((SemanticQueryVector{{}, item.baseline, item.weight}.score(item.similarity)), item.score);
    }
}

TEST(SemanticSearchValuesTest, OptionsAreClamped) {
    // Limit and per-meeting maximum are raised to at least 1 and the tolerance to at least 0,
    // while the minimum score is taken as given. NaN needs its own row because it fails every
    // ordered comparison, so a plain check for "less than zero" would let it through.
    const SemanticSearchOptions clamped(0, 0.5f, -2, -1);
    EXPECT_EQ(clamped.limit, 1);
    EXPECT_EQ(clamped.maximumPerMeeting, 1);
    EXPECT_EQ(clamped.overlapTolerance, 0);
    EXPECT_EQ(clamped.minimumScore, 0.5f);
    EXPECT_EQ(SemanticSearchOptions(1, 0, 1, std::nan("")).overlapTolerance, 0);
}

TEST(SemanticSearchValuesTest, ResultIdentity) {
    SemanticSearchResult result{"m", "s", "t", 12, 20, "x", 1, en};
    // The start is part of the identity, so its text form must stay stable: the shortest decimal,
    // with ".0" added to whole numbers.
    EXPECT_EQ(result.id(), "m|s|12.0");
    result.start = 12.5;
    EXPECT_EQ(result.id(), "m|s|12.5");
    result.start = 0.1;
    EXPECT_EQ(result.id(), "m|s|0.1");
}

TEST(SemanticIndexTest, Bookkeeping) {
    // "a" is given twice and the later one wins: its 2 chunks and the 1 of "b" make 3, where
    // keeping both would make 4.
    SemanticIndex index({meeting("a", {chunk(0, 1, 0.5f)}), meeting("b", {chunk(0, 1, 0.5f, pt)}),
                         meeting("a", {chunk(0, 1, 0.5f), chunk(2, 3, 0.5f)})});
    EXPECT_EQ(index.passageCount(), 3);
    EXPECT_EQ(index.meetingIDs(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(index.languages(std::nullopt), (std::set<SemanticLanguage>{en, pt}));
    EXPECT_EQ(index.languages(std::set<std::string>{"b"}), (std::set<SemanticLanguage>{pt}));
    // An empty set means no meetings, whereas nullopt means no restriction. Confusing the two
    // would turn an empty filter into a search of everything.
    EXPECT_TRUE(index.languages(std::set<std::string>{}).empty());
    // A meeting without chunks stays known: it keeps its summary and its id, and only remove takes
    // it out.
    index.replace(meeting("b", {}));
    EXPECT_EQ(index.passageCount(), 2);
    EXPECT_EQ(index.summary("b")->chunkCount, 0);
    index.remove("a");
    index.remove("absent");
    EXPECT_EQ(index.passageCount(), 0);
    EXPECT_EQ(index.meetingIDs(), (std::set<std::string>{"b"}));
}

TEST(SemanticIndexTest, StoredMeetingComesBackUnchanged) {
    // The chunks alternate in language and differ in vector length and source, so an index that
    // stores them grouped must still give back the original order.
    const auto original = meeting("m", {chunk(0, 1, 0.5f), SemanticChunk{{"app", "r2", 4, 5, "other", 1}, pt, {1, 2, 3}},
                                        chunk(7, 8, 0.25f, en, "app")});
    SemanticIndex index({original});
    EXPECT_EQ(index.meeting("m"), original);
    EXPECT_FALSE(index.meeting("n"));
}

TEST(SemanticIndexTest, NothingToSearch) {
    const SemanticIndex empty;
    EXPECT_TRUE(empty.search(query(), std::nullopt, options).empty());
    const SemanticIndex index({meeting("a", {chunk(0, 1, 0.9f)})});
    EXPECT_TRUE(index.search({}, std::nullopt, options).empty());
    EXPECT_TRUE(index.search(query(), std::set<std::string>{}, options).empty());
    // An id the index does not hold is ignored; it neither fails nor empties the search.
    EXPECT_EQ(index.search(query(), std::set<std::string>{"a", "unknown"}, options).size(), 1u);
}

TEST(SemanticIndexTest, ChunksWithoutAMatchingQueryAreNeverReturned) {
    // The first chunk has no query in its language, and the last has three numbers against the
    // query's two. The last would score 1 and come first if the lengths were not compared.
    const SemanticIndex index({meeting("a", {chunk(0, 1, 0.9f, pt), chunk(10, 11, 0.9f),
                                             SemanticChunk{{"mic", "rev", 20, 21, "long", 1}, en, {1, 0, 0}}})});
    const auto results = index.search(query({en}), std::nullopt, options);
    EXPECT_EQ(hits(results), (std::vector<Hit>{{"a", 10, 0.9f}}));
}

TEST(SemanticIndexTest, MinimumScoreAndNonFiniteScores) {
    const SemanticIndex index({meeting("a", {chunk(0, 1, 0.5f), chunk(10, 11, 0.49f)})});
    // The minimum is inclusive: 0.5 stays and 0.49 goes.
    auto results = index.search(query(), std::nullopt, SemanticSearchOptions(30, 0.5f, 3, 5));
    EXPECT_EQ(hits(results), (std::vector<Hit>{{"a", 0, 0.5f}}));
    auto infinite = query();
    // The infinite weight makes both scores infinite. The minimum of -1e30 would admit them, so
    // only a check for finite scores can empty the result.
    infinite[en].weight = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(index.search(infinite, std::nullopt, SemanticSearchOptions(30, -1e30f, 3, 5)).empty());
    auto nan = query();
    nan[en].weight = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(index.search(nan, std::nullopt, SemanticSearchOptions(30, -1e30f, 3, 5)).empty());
}

TEST(SemanticIndexTest, Selection) {
    struct Case {
        const char* name;
        std::vector<SemanticMeetingIndex> meetings;
        SemanticSearchOptions options;
        std::vector<Hit> expected;
    };
    // In the first row 25 starts exactly 5 s after the chunk ending at 20 and is kept. 24.9 scores
    // higher but is only 4.9 s away, so it is dropped and does not block 25. Overlap is judged
    // within a meeting, so "b" keeps its chunk at 12. In the row of three per meeting, two of the
    // chunks of "a" are refused, and the fourth place goes to "b" although its score is lower.
    const std::vector<Case> cases = {
        {"overlap tolerance of 5 s",
         {meeting("a", {chunk(10, 20, 0.9f), chunk(25, 30, 0.8f), chunk(24.9, 30, 0.85f), chunk(0, 5, 0.7f)}),
          meeting("b", {chunk(12, 18, 0.75f)})},
         options,
         {{"a", 10, 0.9f}, {"a", 25, 0.8f}, {"a", 0, 0.7f}, {"b", 12, 0.75f}}},
        {"overlap across sources of one meeting",
         {meeting("a", {chunk(10, 20, 0.9f, en, "mic"), chunk(12, 14, 0.8f, en, "app")})},
         options,
         {{"a", 10, 0.9f}}},
        {"three per meeting, freed places go to others",
         {meeting("a", {chunk(0, 1, 0.9f), chunk(100, 101, 0.89f), chunk(200, 201, 0.88f), chunk(300, 301, 0.87f),
                        chunk(400, 401, 0.86f)}),
          meeting("b", {chunk(0, 1, 0.5f)})},
         SemanticSearchOptions(4, 0.12f, 3, 5),
         {{"a", 0, 0.9f}, {"a", 100, 0.89f}, {"a", 200, 0.88f}, {"b", 0, 0.5f}}},
        {"grouped by meeting in order of the best",
         {meeting("A", {chunk(0, 1, 0.9f), chunk(50, 51, 0.7f)}), meeting("B", {chunk(0, 1, 0.8f)})},
         options,
         {{"A", 0, 0.9f}, {"A", 50, 0.7f}, {"B", 0, 0.8f}}},
        {"limit 1", {meeting("A", {chunk(0, 1, 0.7f)}), meeting("B", {chunk(0, 1, 0.8f)})}, SemanticSearchOptions(1, 0.12f, 3, 5), {{"B", 0, 0.8f}}},
        {"the ranking read far past the best",
         // 2,000 equal best chunks of one meeting, all but three refused by
         // the per-meeting maximum, before the next meeting's chunk.
         {[] {
              std::vector<SemanticChunk> chunks;
              // Added from the latest start to the earliest, so that 0, 10 and 20 can come first
              // only by ordering equal scores by start. The 9 s gaps exceed the tolerance, which
              // leaves the per-meeting maximum as the only reason for refusal.
              for (int c = 1999; c >= 0; --c) {
                  chunks.push_back(chunk(c * 10.0, c * 10.0 + 1, 0.9f));
              }
              return meeting("a", std::move(chunks));
          }(),
          meeting("b", {chunk(0, 1, 0.5f)})},
         SemanticSearchOptions(4, 0.12f, 3, 5),
         {{"a", 0, 0.9f}, {"a", 10, 0.9f}, {"a", 20, 0.9f}, {"b", 0, 0.5f}}},
        {"equal scores: meeting id, then start",
         {meeting("b", {chunk(0, 1, 0.5f)}), meeting("a", {chunk(50, 51, 0.5f), chunk(10, 11, 0.5f)})},
         options,
         {{"a", 10, 0.5f}, {"a", 50, 0.5f}, {"b", 0, 0.5f}}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const SemanticIndex index(item.meetings);
        EXPECT_EQ(hits(index.search(query(), std::nullopt, item.options)), item.expected);
    }
}

// A search over all meetings keeps what it reads of them for the next one;
// a change, and only a change, must be seen, by this index and not by its
// earlier copies.
TEST(SemanticIndexTest, SearchesSeeChangesButCopiesKeepTheirMeetings) {
    SemanticIndex index({meeting("a", {chunk(0, 1, 0.9f)}), meeting("b", {chunk(0, 1, 0.8f)})});
    // Searching before the copy is taken matters: whatever this search keeps for later is then
    // already there when the index is copied and changed.
    EXPECT_EQ(hits(index.search(query(), std::nullopt, options)), (std::vector<Hit>{{"a", 0, 0.9f}, {"b", 0, 0.8f}}));
    const SemanticIndex before = index;
    index.replace(meeting("b", {chunk(5, 6, 0.95f)}));
    index.replace(meeting("c", {chunk(0, 1, 0.7f)}));
    EXPECT_EQ(hits(index.search(query(), std::nullopt, options)),
              (std::vector<Hit>{{"b", 5, 0.95f}, {"a", 0, 0.9f}, {"c", 0, 0.7f}}));
    index.remove("a");
    EXPECT_EQ(hits(index.search(query(), std::nullopt, options)), (std::vector<Hit>{{"b", 5, 0.95f}, {"c", 0, 0.7f}}));
    EXPECT_EQ(hits(before.search(query(), std::nullopt, options)), (std::vector<Hit>{{"a", 0, 0.9f}, {"b", 0, 0.8f}}));
    // Assignment must separate the two as copying does: removing "b" here may not reach `before`.
    SemanticIndex assigned;
    assigned = before;
    assigned.remove("b");
    EXPECT_EQ(hits(assigned.search(query(), std::nullopt, options)), (std::vector<Hit>{{"a", 0, 0.9f}}));
    EXPECT_EQ(hits(before.search(query(), std::nullopt, options)), (std::vector<Hit>{{"a", 0, 0.9f}, {"b", 0, 0.8f}}));
    SemanticIndex moved = std::move(assigned);
    EXPECT_EQ(hits(moved.search(query(), std::nullopt, options)), (std::vector<Hit>{{"a", 0, 0.9f}}));
    // A moved-from index can be given a new value and must then answer from that value alone.
    assigned = SemanticIndex({meeting("d", {chunk(0, 1, 0.6f)})});
    EXPECT_EQ(hits(assigned.search(query(), std::nullopt, options)), (std::vector<Hit>{{"d", 0, 0.6f}}));
}

// The first searches of a fresh index, started together from several
// threads, all make or share its table of meetings and agree.
TEST(SemanticIndexTest, ConcurrentFirstSearchesAgree) {
    std::vector<SemanticMeetingIndex> meetings;
    for (int m = 0; m < 200; ++m) {
        // One chunk per meeting, scoring from 0.2 up to 0.797. All pass the minimum of 0.12, so
        // the limit of 30 decides how many come back.
        meetings.push_back(meeting("m" + std::to_string(m), {chunk(0, 1, 0.2f + 0.003f * static_cast<float>(m))}));
    }
    const SemanticIndex index(meetings);
    // Computed on a separate index, so that `index` has not been searched when the threads start.
    const auto expected = SemanticIndex(meetings).search(query(), std::nullopt, options);
    ASSERT_EQ(expected.size(), 30u);
    std::vector<std::vector<SemanticSearchResult>> answers(8);
    {
        // Each thread writes its own element of `answers`, which is not resized meanwhile. The
        // jthreads join when this block ends, before the answers are read.
        std::vector<std::jthread> threads;
        for (auto& answer : answers) {
            threads.emplace_back([&] { answer = index.search(query(), std::nullopt, options); });
        }
    }
    for (const auto& answer : answers) {
        EXPECT_EQ(answer, expected);
    }
}

TEST(SemanticIndexTest, ResultsCarryThePassage) {
    const SemanticIndex index({meeting("m", {SemanticChunk{{"app", "r7", 3, 9, "the passage", 2}, pt, {1, 0}}})});
    const auto results = index.search(query({pt}), std::nullopt, options);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (SemanticSearchResult{"m", "app", "r7", 3, 9, "the passage", 1, pt}));
}

// The column layout and the threads must give exactly the plain dot
// product of the stored vectors, and the same answer however many threads
// run.
TEST(SemanticIndexTest, ScoresAreThePlainSequentialDotProduct) {
    // A fixed seed repeats the same vectors on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    constexpr std::size_t dimension = 24;
    auto unit = [&](double density) {
        std::vector<float> v(dimension);
        std::bernoulli_distribution present(density);
        for (auto& x : v) {
            x = present(random) ? normal(random) : 0.0f;
        }
        // Keeps a draw in which no number was present from being the zero vector, which has no
        // direction to normalise and would leave nothing to dereference below.
        v[0] += 1e-3f;
        return *SemanticVector::normalized(v);
    };
    std::vector<SemanticMeetingIndex> meetings;
    for (int m = 0; m < 600; ++m) {
        SemanticMeetingIndex index{"m" + std::to_string(m), "r", "id", {}};
        // Sizes run from 1 to 445 chunks, as m % 13 is taken before the multiplication. The 600
        // meetings hold 133,393 chunks together, above the 100,000 asserted below.
        const int count = 1 + m % 13 * 37;
        for (int c = 0; c < count; ++c) {
            index.chunks.push_back(SemanticChunk{{"s", "r", c * 100.0, c * 100.0 + 1, "t", 1}, en, unit(0.7)});
        }
        meetings.push_back(std::move(index));
    }
    SemanticIndex index(meetings);
    ASSERT_GT(index.passageCount(), 100'000);
    const std::vector<float> queryVector = unit(0.3);
    const std::map<SemanticLanguage, SemanticQueryVector> queries{{en, {queryVector, 0.05f, 1}}};
    // Set so that nothing is filtered out: both maxima exceed the number of chunks, -10 lies below
    // any score here, and chunks of 1 s placed 100 s apart never overlap.
    const SemanticSearchOptions many(1'000'000, -10, 1'000'000, 0);

    const auto parallel = index.search(queries, std::nullopt, many);
    ASSERT_EQ(static_cast<std::int64_t>(parallel.size()), index.passageCount());
    for (const auto& result : parallel) {
        // Finds the stored chunk from the result itself: "m12" gives meeting 12, and a start of
        // 300 gives chunk 3.
        const auto& stored = meetings[std::stoul(result.meetingID.substr(1))].chunks[static_cast<std::size_t>(result.start / 100)];
        // Compared for exact equality, since adding the products in another order could change the
        // last bits.
        ASSERT_EQ(result.score, queries.at(en).score(SemanticVector::dot(queryVector, stored.vector)));
    }
    // The whole list is compared, so order and passages must agree with the earlier answer as well
    // as the scores.
    index.setMaximumThreads(1);
    EXPECT_EQ(index.search(queries, std::nullopt, many), parallel);
}

} // namespace
} // namespace mirvak
