/*
 * Tests searching in transcripts, from matching within one text to stepping through the passages
 * found and running searches in the background. A query is trimmed and then matched without regard
 * to case or accents, giving byte ranges; passages with a match are listed by ID in transcript
 * order. The direct search is cancelled by a callback that throws, while the finder returns
 * futures and is cancelled through a stop token or for all its searches at once. Search results
 * and playback are linked by passage ID alone.
 */
#include "MirvakCore/archive/transcripts/TranscriptFind.h"
#include "MirvakCore/archive/transcripts/TranscriptFinder.h"
#include "MirvakCore/archive/transcripts/TranscriptPlaybackIndex.h"
#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// The matched substrings, so that failures read as text.
std::vector<std::string> matchedTexts(std::string_view text, std::string_view query, const std::string& locale = "") {
    std::vector<std::string> matches;
    // Ranges are byte offsets into the original text with the end excluded, so cutting them out
    // gives the text with its own case and accents.
    for (const auto& range : TranscriptFind::ranges(text, query, locale)) {
        matches.emplace_back(text.substr(range.begin, range.end - range.begin));
    }
    return matches;
}

TEST(TranscriptFind, QueryIsTrimmedButNotFolded) {
    EXPECT_EQ(TranscriptFind::normalizedQuery("  Café\n", ""), "Café");
    EXPECT_EQ(TranscriptFind::normalizedQuery(" \t\u2028 ", ""), std::nullopt);
    // A combining accent alone is no query: with accents ignored, nothing would be left to look
    // for.
    EXPECT_EQ(TranscriptFind::normalizedQuery("\u0301", ""), std::nullopt);
    EXPECT_EQ(TranscriptFind::normalizedQuery(" \u0301\u0308 ", ""), std::nullopt);
    EXPECT_FALSE(TranscriptFind::containsBaseCharacter(""));
    // The base letter may stand anywhere, even after a combining mark.
    EXPECT_TRUE(TranscriptFind::containsBaseCharacter("\u0301e"));
}

TEST(TranscriptFind, IgnoresCaseAndDiacriticsBothWays) {
    EXPECT_EQ(matchedTexts("Café, CAFÉ and cafe", "cafe"), (std::vector<std::string>{"Café", "CAFÉ", "cafe"}));
    EXPECT_EQ(matchedTexts("resume the résumé", "RÉSUMÉ"), (std::vector<std::string>{"resume", "résumé"}));
    // A decomposed accent is covered together with its letter.
    EXPECT_EQ(matchedTexts("Cafe\u0301 noir", "café"), std::vector<std::string>{"Cafe\u0301"});
    EXPECT_EQ(matchedTexts("ZOË und Zoe", "zoe"), (std::vector<std::string>{"ZOË", "Zoe"}));
    EXPECT_EQ(matchedTexts("Grüße aus Köln", "KOLN"), std::vector<std::string>{"Köln"});
}

TEST(TranscriptFind, MatchesInOrderWithoutOverlap) {
    // The search goes on from the end of the last match, so the "aa" at bytes 1 to 3 is not
    // reported.
    const auto ranges = TranscriptFind::ranges("aaaa", "aa", "");
    ASSERT_EQ(ranges.size(), 2U);
    EXPECT_EQ(ranges[0], (text::ByteRange{0, 2}));
    EXPECT_EQ(ranges[1], (text::ByteRange{2, 4}));
    // Byte offsets land on character boundaries after multi-byte text.
    const std::string text = "Ünïcödé ünicode";
    for (const auto& range : TranscriptFind::ranges(text, "UNICODE", "")) {
        EXPECT_EQ(text.substr(range.begin, range.end - range.begin).size(), range.end - range.begin);
    }
    // "Ünïcödé" has 7 letters but 11 bytes, so the second match starts at byte 12. Comparing the
    // whole strings would reveal a range that cuts a two-byte letter.
    EXPECT_EQ(matchedTexts(text, "UNICODE"), (std::vector<std::string>{"Ünïcödé", "ünicode"}));
}

TEST(TranscriptFind, NothingToFind) {
    EXPECT_TRUE(TranscriptFind::ranges("some text", "   ", "").empty());
    EXPECT_TRUE(TranscriptFind::ranges("some text", "\u0301", "").empty());
    EXPECT_TRUE(TranscriptFind::ranges("", "text", "").empty());
    EXPECT_TRUE(TranscriptFind::ranges("some text", "absent", "").empty());
}

TEST(TranscriptFind, LocaleDecidesWhatCountsAsAnAccent) {
    // In Turkish the dotted and dotless i are different letters.
    EXPECT_EQ(matchedTexts("İstanbul", "istanbul", "tr").size(), 1U);
    EXPECT_TRUE(matchedTexts("Istanbul", "istanbul", "tr").empty());
    EXPECT_EQ(matchedTexts("Istanbul", "istanbul", "en").size(), 1U);
}

// p4 has the word only in its speaker name and must not be found. The last passage repeats the ID
// p1 to show how duplicates are handled.
std::vector<TranscriptUtterance> passages() {
    return {
        {"p1", 0, 1, "Un CAFÉ, s'il vous plaît", "Café Owner", std::nullopt},
        {"p2", 1, 2, "Nothing here", std::nullopt, std::nullopt},
        {"p3", 2, 3, "the cafe is closed", std::nullopt, std::nullopt},
        {"p4", 3, 4, "Speaker names are not searched", "Cafe", std::nullopt},
        {"p1", 4, 5, "café again under a repeated id", std::nullopt, std::nullopt},
    };
}

TEST(TranscriptFind, SearchListsMatchingPassagesInOrder) {
    const auto results = TranscriptFind::search(passages(), "  Cafe ", "", [] {});
    EXPECT_EQ(results.query, "Cafe");
    EXPECT_EQ(results.passageIDs, (std::vector<std::string>{"p1", "p3", "p1"}));
    // The list holds p1 at 0 and 2, but the map keeps the first position for a repeated ID.
    EXPECT_EQ(results.positions.at("p1"), 0);
    EXPECT_EQ(results.positions.at("p3"), 1);
    EXPECT_EQ(TranscriptFind::search(passages(), " ", "", [] {}), TranscriptFindResults::empty());
}

TEST(TranscriptFind, SearchStopsWhenCancelled) {
    int checks = 0;
    EXPECT_THROW(TranscriptFind::search(passages(), "cafe", "",
                                        [&] {
                                            // Throwing on the third call shows that the callback
                                            // is called repeatedly during a search, not just once
                                            // at the start, and that its exception reaches the
                                            // caller.
                                            if (++checks == 3) {
                                                throw CancellationError();
                                            }
                                        }),
                 CancellationError);
}

// Matching ignores case and accents in the text, but passage ids stay exact
// everywhere: "Ü-1" and "ü-1" are two passages for find and for playback.
TEST(TranscriptFind, FindAndPlaybackKeepAccentedIDsApart) {
    const std::vector<TranscriptUtterance> utterances{
        {"Ü-1", 0, 4, "ÜBER alles", std::nullopt, std::nullopt},
        {"ü-1", 2, 6, "nothing to see", std::nullopt, std::nullopt},
        {"u-1", 6, 9, "über den Wolken", std::nullopt, std::nullopt},
    };
    const auto results = TranscriptFind::search(utterances, "uber", "de", [] {});
    EXPECT_EQ(results.passageIDs, (std::vector<std::string>{"Ü-1", "u-1"}));
    // Were IDs folded like text, this would find "Ü-1" at position 0.
    EXPECT_EQ(results.position("ü-1"), std::nullopt);
    EXPECT_EQ(results.next("Ü-1", false), "u-1");

    const TranscriptPlaybackIndex index(utterances, [] {});
    EXPECT_EQ(index.passageID(1), "Ü-1");
    // At 3 s both the first passage (0 to 4) and the second (2 to 6) are running; the one that
    // started later is chosen.
    EXPECT_EQ(index.passageID(3), "ü-1");
    EXPECT_EQ(index.passageID(7), "u-1");
    // The passage playing at 7 s is the next match after the first one.
    EXPECT_EQ(results.next(index.passageID(1), false), index.passageID(7));
}

TEST(TranscriptFindResults, NavigationWrapsAround) {
    const auto results = TranscriptFindResults::make("q", {"a", "b", "c"});
    // The second argument selects the direction: false goes forward, true goes back.
    EXPECT_EQ(results.next("c", false), "a");
    EXPECT_EQ(results.next("a", true), "c");
    EXPECT_EQ(results.next("a", false), "b");
    EXPECT_EQ(results.next("b", true), "a");
    // An ID that is not among the matches is treated like no ID at all: forward gives the first
    // match, back gives the last.
    EXPECT_EQ(results.next("x", false), "a");
    EXPECT_EQ(results.next("x", true), "c");
    EXPECT_EQ(results.next(std::nullopt, false), "a");
    EXPECT_EQ(results.next(std::nullopt, true), "c");
    EXPECT_EQ(results.position("b"), 2);
    EXPECT_EQ(results.position("x"), std::nullopt);
    EXPECT_EQ(results.position(std::nullopt), std::nullopt);
    EXPECT_TRUE(results.contains("c"));
    EXPECT_FALSE(results.contains("x"));

    const auto& empty = TranscriptFindResults::empty();
    // With no matches there is nothing to wrap around to, so the result is no ID.
    EXPECT_EQ(empty.next("a", false), std::nullopt);
    EXPECT_EQ(empty.position("a"), std::nullopt);
    EXPECT_TRUE(empty.query.empty());
}

TEST(TranscriptFinder, SearchesOffTheCallersThread) {
    TranscriptFinder finder;
    // Shared ownership of a const list lets the background search read the passages without
    // copying them, and keeps them alive while it does.
    auto shared = std::make_shared<const std::vector<TranscriptUtterance>>(passages());
    auto results = finder.search(shared, "CAFÉ", "").get();
    EXPECT_EQ(results.query, "CAFÉ");
    EXPECT_EQ(results.passageIDs, (std::vector<std::string>{"p1", "p3", "p1"}));
}

TEST(TranscriptFinder, ANewerQueryCanAbandonAnOlderSearch) {
    TranscriptFinder finder;
    std::vector<TranscriptUtterance> many;
    // The many passages give the searches enough work for a cancellation to arrive while they are
    // pending. None contains "needle", so a search that completes has an empty result.
    for (int i = 0; i < 200'000; ++i) {
        many.push_back({"u" + std::to_string(i), double(i), i + 1.0, "plain words without the query", {}, {}});
    }
    auto shared = std::make_shared<const std::vector<TranscriptUtterance>>(std::move(many));

    std::stop_source older;
    // Stopping before the search is submitted makes the outcome independent of timing. The call
    // still returns a future, and the cancellation is thrown by get().
    older.request_stop();
    auto abandoned = finder.search(shared, "needle", "", older.get_token());
    // Has no part in the older search's stop token, so it must complete with its three matches.
    auto newer = finder.search(std::make_shared<const std::vector<TranscriptUtterance>>(passages()), "cafe", "");
    EXPECT_THROW(abandoned.get(), CancellationError);
    EXPECT_EQ(newer.get().passageIDs.size(), 3U);

    auto running = finder.search(shared, "needle", "");
    auto waiting = finder.search(shared, "needle", "");
    // Neither search was given a stop token, so cancelAll has to reach them by itself. The second
    // is expected to be still waiting behind the first and must throw, while the first may already
    // be done.
    finder.cancelAll();
    EXPECT_THROW(waiting.get(), CancellationError);
    // The running search either finished before the cancellation or was
    // abandoned; it never returns a partial result.
    try {
        EXPECT_TRUE(running.get().passageIDs.empty());
    } catch (const CancellationError&) {
    }
}

} // namespace
} // namespace mirvak
