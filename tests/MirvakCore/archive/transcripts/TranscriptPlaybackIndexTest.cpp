/*
 * Builds playback indexes from lists of timed passages and checks which passage is playing at a
 * given time and how many have started by then. The constructor validates the intervals and builds
 * a tree of end times, and the queries then read that tree. Most cases use a few passages whose
 * answers can be worked out by hand; two larger ones cover a comparison with a linear scan and the
 * size limit. The callback passed to the constructor is how a caller cancels a build, and it is
 * tested by counting its calls and by throwing from it.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptPlaybackIndex.h"
#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// An empty callback lets construction run to its end, since cancelling is done by throwing from
// it.
const auto noCancellation = [] {};

// Times are in seconds and the end is exclusive, so passages (0, 10) and (10, 12) would not
// overlap. The text is the same everywhere because these tests look only at ids and times.
TranscriptUtterance passage(std::string id, double start, double end) {
    return {std::move(id), start, end, "text", std::nullopt, std::nullopt};
}

TEST(TranscriptPlaybackIndex, EmptyIndex) {
    TranscriptPlaybackIndex index({}, noCancellation);
    EXPECT_EQ(index.leafCount, 1);
    // Slot 0 is there even though the nodes are numbered from 1, so one leaf gives two slots.
    EXPECT_EQ(index.maximumEnds.size(), 2U);
    EXPECT_EQ(index.passageID(0), std::nullopt);
    EXPECT_EQ(index.startedCount(10), 0);
}

TEST(TranscriptPlaybackIndex, NestedPassageWinsWhileItPlays) {
    TranscriptPlaybackIndex index({passage("outer", 0, 10), passage("inner", 5, 8)}, noCancellation);
    EXPECT_EQ(index.passageID(0), "outer");
    EXPECT_EQ(index.passageID(6), "inner");
    EXPECT_EQ(index.passageID(8), "outer"); // the inner one has ended exactly then
    EXPECT_EQ(index.passageID(9), "outer");
    EXPECT_EQ(index.passageID(10), std::nullopt);
    EXPECT_EQ(index.startedCount(10), 2);
    // The inner passage starts at 5, so just before that only the outer one counts. Ended passages
    // stay counted: at time 10 above, both have ended and the count is still 2.
    EXPECT_EQ(index.startedCount(4.9), 1);
}

TEST(TranscriptPlaybackIndex, GapsAndOddTimes) {
    TranscriptPlaybackIndex index({passage("a", 0, 10), passage("b", 12, 15)}, noCancellation);
    EXPECT_EQ(index.passageID(11), std::nullopt);
    EXPECT_EQ(index.startedCount(11), 1);
    EXPECT_EQ(index.passageID(12), "b");
    EXPECT_EQ(index.passageID(-1), std::nullopt);
    EXPECT_EQ(index.passageID(infinity), std::nullopt);
    EXPECT_EQ(index.passageID(std::nan("")), std::nullopt);
    // An infinite time is treated like NaN and counts nothing, although both starts lie before it.
    EXPECT_EQ(index.startedCount(infinity), 0);
    EXPECT_EQ(index.startedCount(std::nan("")), 0);
    EXPECT_EQ(index.startedCount(-1), 0);
}

TEST(TranscriptPlaybackIndex, EqualStartsPreferTheLaterPassage) {
    TranscriptPlaybackIndex index({passage("first", 1, 9), passage("second", 1, 3), passage("third", 2, 4)},
                                  noCancellation);
    // Three passages round up to the next power of two, leaving one unused leaf.
    EXPECT_EQ(index.leafCount, 4);
    // At 1.5 both "first" and "second" are playing with the same start, so position in the list
    // breaks the tie. At 5 the two later ones have ended, and the search has to go back to the
    // first.
    EXPECT_EQ(index.passageID(1.5), "second");
    EXPECT_EQ(index.passageID(3.5), "third");
    EXPECT_EQ(index.passageID(5), "first");
}

// Compares the tree descent with a plain scan over a long, overlapping
// transcript, including times exactly at starts and ends.
TEST(TranscriptPlaybackIndex, AgreesWithAScan) {
    std::vector<TranscriptUtterance> utterances;
    for (int i = 0; i < 1000; ++i) {
        const double start = i * 0.75;
        // Every seventh passage lasts 9 seconds and so spans the starts of the next eleven, while
        // the others last 0.5 to 1 second. Long passages thus show through the gaps between short
        // ones. All times are multiples of 0.25, which a double holds exactly, so the comparisons
        // at the boundaries are exact.
        const double length = (i % 7 == 0) ? 9.0 : 0.5 + (i % 3) * 0.25;
        utterances.push_back(passage("u" + std::to_string(i), start, start + length));
    }
    TranscriptPlaybackIndex index(utterances, noCancellation);
    EXPECT_EQ(index.leafCount, 1024);
    for (int step = 0; step < 3200; ++step) {
        const double time = step * 0.25;
        std::optional<std::string> expected;
        for (const auto& utterance : utterances) {
            if (utterance.start <= time && time < utterance.end) {
                // Later matches overwrite earlier ones. As starts rise through the list, what
                // remains is the playing passage that started last, which is the rule the index
                // has to follow.
                expected = utterance.id;
            }
        }
        ASSERT_EQ(index.passageID(time), expected) << "at " << time;
    }
}

TEST(TranscriptPlaybackIndex, RefusesBadIntervals) {
    // One broken rule per case, in order: negative start, zero length, repeated id, empty id,
    // falling starts, infinite end, NaN start, and an end half a second past the limit.
    const std::vector<std::vector<TranscriptUtterance>> cases{
        {passage("a", -1, 2)},
        {passage("a", 1, 1)},
        {passage("a", 0, 2), passage("a", 1, 2)},
        {passage("", 0, 2)},
        {passage("a", 2, 3), passage("b", 1, 4)},
        {passage("a", 0, infinity)},
        {passage("a", std::nan(""), 1)},
        {passage("a", 0, 315'576'000.5)},
    };
    for (const auto& utterances : cases) {
        try {
            TranscriptPlaybackIndex index(utterances, noCancellation);
            ADD_FAILURE() << "accepted " << utterances.back().id << " " << utterances.back().start;
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), "Invalid, duplicate or unordered transcript playback intervals.");
        }
    }
    // The limit itself is still accepted, which pins the bound as inclusive.
    EXPECT_NO_THROW(TranscriptPlaybackIndex({passage("a", 0, 315'576'000)}, noCancellation));
}

TEST(TranscriptPlaybackIndex, AcceptsAMillionPassagesAndNoMore) {
    std::vector<TranscriptUtterance> utterances;
    utterances.reserve(1'000'001);
    for (int i = 0; i < 1'000'000; ++i) {
        utterances.push_back(passage(std::to_string(i), i, i + 1.0));
    }
    TranscriptPlaybackIndex index(utterances, noCancellation);
    EXPECT_EQ(index.leafCount, 1 << 20);
    // Passage i covers i up to but not including i + 1, so 765,432.5 falls inside the passage with
    // that number.
    EXPECT_EQ(index.passageID(765'432.5), "765432");
    EXPECT_EQ(index.startedCount(999'999), 1'000'000);

    // The extra passage starts where the last one ends and has a new id, so its count is the only
    // thing wrong with it.
    utterances.push_back(passage("one too many", 1e6, 1e6 + 1));
    try {
        TranscriptPlaybackIndex tooMany(utterances, noCancellation);
        FAIL() << "accepted 1,000,001 passages";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(), "Too many transcript passages to follow playback.");
    }
}

TEST(TranscriptPlaybackIndex, ChecksCancellationAtStartPerPassageAndPerNode) {
    const std::vector<TranscriptUtterance> utterances{passage("a", 0, 1), passage("b", 1, 2), passage("c", 2, 3)};
    int checks = 0;
    TranscriptPlaybackIndex index(utterances, [&] { ++checks; });
    EXPECT_EQ(checks, 1 + 3 + 3); // leafCount 4: nodes 3, 2 and 1

    int calls = 0;
    EXPECT_THROW(TranscriptPlaybackIndex(utterances,
                                         [&] {
                                             // The first check passes and the second throws, so
                                             // the build is stopped after it has begun and the
                                             // exception has to come out of the constructor.
                                             if (++calls == 2) {
                                                 throw CancellationError();
                                             }
                                         }),
                 CancellationError);
}

} // namespace
} // namespace mirvak
