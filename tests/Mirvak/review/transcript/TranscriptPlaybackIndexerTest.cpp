/*
 * Checks building a playback index away from the caller: a document goes in, a future comes out,
 * and it ends in an index, an error or a cancellation. The document builders give evenly spaced
 * passages, so expected answers follow from the time alone. Cancellation goes through a stop
 * token, and separate indexers must not disturb one another.
 */
#include "Mirvak/review/transcript/TranscriptPlaybackIndexer.h"

#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

TranscriptDocument documentOf(std::vector<TranscriptUtterance> utterances) {
    return TranscriptDocument("rev", "meeting", "audio", "model", "en", std::move(utterances));
}

// `count` passages of one second each, back to back.
TranscriptDocument passages(std::size_t count) {
    // The ids are the positions as text and passage i covers i to i + 1, so the id expected at a
    // given time is its whole seconds.
    std::vector<TranscriptUtterance> utterances(count);
    for (std::size_t i = 0; i < count; ++i) {
        utterances[i].id = std::to_string(i);
        utterances[i].start = static_cast<double>(i);
        utterances[i].end = static_cast<double>(i) + 1;
    }
    return documentOf(std::move(utterances));
}

// Turns the outcome into text so that a table can compare it. get() rethrows what the build stored
// in the future; any other exception type passes through and fails the test.
std::string failureOf(std::future<TranscriptPlaybackIndex> future) {
    try {
        future.get();
    } catch (const Error& error) {
        return error.description();
    } catch (const CancellationError&) {
        return "cancelled";
    }
    return "built";
}

TEST(TranscriptPlaybackIndexerTest, EmptyDocumentGivesAnEmptyIndex) {
    TranscriptPlaybackIndexer indexer;
    const TranscriptPlaybackIndex index = indexer.index(documentOf({})).get();
    // With no passages there is nothing to find at time 0 and nothing has started even at 100, but
    // the build still succeeds.
    EXPECT_FALSE(index.passageID(0).has_value());
    EXPECT_EQ(index.startedCount(100), 0);
}

TEST(TranscriptPlaybackIndexerTest, RefusesDocumentsItCannotFollow) {
    // Columns: what is wrong, the document, the error the caller gets.
    struct Case {
        const char* name;
        TranscriptDocument document;
        std::string error;
    };
    // Ids "0", "1", "1": times and order stay valid, so the repeated id alone is at fault.
    TranscriptDocument duplicate = passages(3);
    duplicate.utterances[2].id = "1";
    TranscriptDocument empty = passages(3);
    // Passage 1 now runs from 1 to 1. An interval without length is refused, with the same message
    // as a repeated id.
    empty.utterances[1].end = empty.utterances[1].start;
    const std::vector<Case> cases = {
        {"too many passages", passages(1'000'001), "Too many transcript passages to follow playback."},
        {"duplicate id", duplicate, "Invalid, duplicate or unordered transcript playback intervals."},
        {"end equal to start", empty, "Invalid, duplicate or unordered transcript playback intervals."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TranscriptPlaybackIndexer indexer;
        // The call to index() is evaluated before the try block inside failureOf, so the error has
        // to arrive through the future and not be thrown by index() itself.
        EXPECT_EQ(failureOf(indexer.index(row.document)), row.error);
    }
}

TEST(TranscriptPlaybackIndexerTest, CancelledBuildsGiveNoIndex) {
    std::stop_source before;
    before.request_stop();
    TranscriptPlaybackIndexer first;
    EXPECT_EQ(failureOf(first.index(passages(10), before.get_token())), "cancelled");

    // Cancelled while it runs: a million passages take long enough that the
    // stop arrives during the build (or before it; either way no index).
    std::stop_source during;
    TranscriptPlaybackIndexer second;
    // One million is within the accepted size, one fewer than the refused document above, so this
    // must end as cancelled and not as too large.
    auto building = second.index(passages(1'000'000), during.get_token());
    during.request_stop();
    EXPECT_EQ(failureOf(std::move(building)), "cancelled");
}

TEST(TranscriptPlaybackIndexerTest, CancellingOneBuildSparesAnother) {
    std::stop_source first;
    TranscriptPlaybackIndexer one;
    TranscriptPlaybackIndexer two;
    auto abandoned = one.index(passages(200'000), first.get_token());
    auto kept = two.index(passages(200'000));
    first.request_stop();
    const TranscriptPlaybackIndex index = kept.get();
    EXPECT_EQ(index.passageID(12.5), std::optional<std::string>("12"));
    // At 12.5 the passages 0 to 12 have started, which makes 13, and the last of them is the one
    // found.
    EXPECT_EQ(index.startedCount(12.5), 13);
    (void)failureOf(std::move(abandoned)); // cancelled or built: it did not matter to the other
}

} // namespace
} // namespace mirvak
