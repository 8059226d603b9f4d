/*
 * Checks how a transcript is prepared for reading: where speaker runs begin and timestamps appear,
 * how words fill during playback, and which initials and palette slot a speaker gets. The layout
 * tests build a document from short passages and look the results up by passage id. The pacing
 * tests turn text into cumulative word weights, then map a playback time onto them to get a fill
 * from 0 to 1 for each word. The monogram tests call static functions that depend on their
 * arguments alone.
 */
#include "MirvakCore/archive/transcripts/SpeakerMonogram.h"
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"
#include "MirvakCore/archive/transcripts/TranscriptWordPacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Passage = TranscriptReadingLayout::Passage;

TranscriptUtterance said(std::string id, double start, std::optional<std::string> speaker,
                         std::optional<std::string> speakerID = std::nullopt) {
    return {std::move(id), start, start + 1, "words", std::move(speaker), std::move(speakerID)};
}

// The revision id "rev" given here is the one the layout has to carry over.
TranscriptReadingLayout layoutOf(std::vector<TranscriptUtterance> utterances,
                                 double interval = TranscriptReadingLayout::defaultTimestampInterval) {
    return TranscriptReadingLayout(TranscriptDocument("rev", "m", "s", "e", "en", std::move(utterances)), interval);
}

TEST(TranscriptReadingLayout, EmptyDocument) {
    const auto layout = layoutOf({});
    EXPECT_EQ(layout.revisionID, "rev");
    EXPECT_TRUE(layout.passages.empty());
    EXPECT_EQ(layout.passage("anything"), std::nullopt);
}

TEST(TranscriptReadingLayout, TimestampReturnsAfterTheIntervalWithinARun) {
    const auto sixtyOne = layoutOf({said("a", 0, "Ada", "s1"), said("b", 30, "Ada", "s1"), said("c", 61, "Ada", "s1")});
    // The fields are the passage's position, whether it starts a run and whether it shows a
    // timestamp. "b" comes 30 s after the last shown time and gets none; "c" comes 61 s after it
    // and does, without starting a new run.
    EXPECT_EQ(sixtyOne.passage("a"), (Passage{0, true, true}));
    EXPECT_EQ(sixtyOne.passage("b"), (Passage{1, false, false}));
    EXPECT_EQ(sixtyOne.passage("c"), (Passage{2, false, true}));

    const auto fiftyNine = layoutOf({said("a", 0, "Ada", "s1"), said("b", 30, "Ada", "s1"), said("c", 59, "Ada", "s1")});
    EXPECT_EQ(fiftyNine.passage("c"), (Passage{2, false, false}));

    // Measured from the last time shown, not from the run's start.
    const auto chained = layoutOf({said("a", 0, "Ada"), said("b", 60, "Ada"), said("c", 100, "Ada"),
                                   said("d", 120, "Ada")});
    // A gap equal to the interval is enough: "b" comes exactly 60 s after "a". "c" is then only 40
    // s after "b", and "d" is 60 s after it. Counting from the run's start would wrongly give "c"
    // a timestamp at 100.
    EXPECT_TRUE(chained.passage("b")->showsTimestamp);
    EXPECT_FALSE(chained.passage("c")->showsTimestamp);
    EXPECT_TRUE(chained.passage("d")->showsTimestamp);

    const auto everyPassage = layoutOf({said("a", 0, "Ada"), said("b", 0.5, "Ada")}, 0);
    EXPECT_TRUE(everyPassage.passage("b")->showsTimestamp);
}

TEST(TranscriptReadingLayout, SpeakerChangesStartRuns) {
    const auto layout = layoutOf({
        said("a", 0, std::nullopt),
        said("b", 1, "   "),                 // a blank name is no name
        said("c", 2, "Ada"),
        said("d", 3, " Ada "),               // trimmed, same speaker
        said("e", 4, "Ada", "s1"),           // an id wins over the same name
        said("f", 5, "Ada Lovelace", "s1"),  // renamed, same id
        said("g", 6, "Ada Lovelace", " \t"), // a blank id falls back to the name
    });
    std::vector<bool> runs;
    for (const char* id : {"a", "b", "c", "d", "e", "f", "g"}) {
        runs.push_back(layout.passage(id)->startsRun);
    }
    // The first passage starts a run even without a speaker. At "e" the key changes from a name to
    // an id although the name is the same, and at "g" it changes back to a name, so both start
    // runs.
    EXPECT_EQ(runs, (std::vector<bool>{true, false, true, false, true, false, true}));
    // A new run shows its time at once, here only 2 s after the timestamp of "a".
    EXPECT_TRUE(layout.passage("c")->showsTimestamp);
}

TEST(TranscriptReadingLayout, SpeakerKeys) {
    // The prefix keeps an id and a name with the same text from being taken for one speaker.
    EXPECT_EQ(TranscriptReadingLayout::speakerKey(said("a", 0, " Ada ", " s1 ")), "id:s1");
    EXPECT_EQ(TranscriptReadingLayout::speakerKey(said("a", 0, " Ada ", "")), "name:Ada");
    EXPECT_EQ(TranscriptReadingLayout::speakerKey(said("a", 0, std::nullopt, std::nullopt)), std::nullopt);
}

TEST(TranscriptReadingLayout, RepeatedIDKeepsTheFirstPassageButStillAdvances) {
    const auto layout = layoutOf({said("x", 0, "Ada"), said("x", 70, "Bob"), said("y", 80, "Bob")});
    // Lookup by id holds one entry for "x", yet positions count every passage, so "y" is at 2.
    // Skipping the repeat altogether would make "y" start a run, because the speaker before it
    // would still be Ada.
    EXPECT_EQ(layout.passages.size(), 2U);
    EXPECT_EQ(layout.passage("x"), (Passage{0, true, true}));
    // "y" continues Bob's run that the repeated passage opened.
    EXPECT_EQ(layout.passage("y"), (Passage{2, false, false}));
}

// --- Word pacing -------------------------------------------------------------

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    // The ranges are half-open byte offsets into the text. Since words is a data member, the
    // loop's reference keeps the temporary pacing object alive; an accessor returning a reference
    // would not do so before C++23.
    for (const auto& range : TranscriptWordPacing(text, 0, 1).words) {
        words.emplace_back(text.substr(range.begin, range.end - range.begin));
    }
    return words;
}

TEST(TranscriptWordPacing, WeightsFavourLongWordsAndPauses) {
    const TranscriptWordPacing greeting("Hi, all.", 0, 1);
    // Boundaries are running totals: "Hi," weighs 6 and "all." weighs 15 - 6 = 9. That fits one
    // per letter plus 4 for a word ending in a comma and 6 for one ending in a full stop.
    EXPECT_EQ(greeting.boundaries, (std::vector<double>{6, 15}));
    // Characters, not bytes: "Über" is four; "—" and "…" are pauses.
    EXPECT_EQ(TranscriptWordPacing("Über— e\u0301…", 0, 1).boundaries, (std::vector<double>{8, 15}));
    // Three letters plus 6, so a question mark weighs the same as a full stop.
    EXPECT_EQ(TranscriptWordPacing("why?", 0, 1).boundaries, (std::vector<double>{9}));
}

TEST(TranscriptWordPacing, WordsAreRunsBetweenWhiteSpace) {
    // The no-break space and the line separator also divide words, and neighbouring or outer white
    // space yields no empty words.
    EXPECT_EQ(wordsOf("  two\u00A0 words\u2028\n"), (std::vector<std::string>{"two", "words"}));
    EXPECT_TRUE(wordsOf("").empty());
    EXPECT_TRUE(wordsOf(" \t\u3000 ").empty());
    // Without words there is no total weight to divide by, and the result is an empty list.
    EXPECT_TRUE(TranscriptWordPacing(" ", 0, 1).fills(0.5).empty());
}

void expectFills(const TranscriptWordPacing& pacing, double time, const std::vector<double>& expected) {
    const auto fills = pacing.fills(time);
    // A fatal assertion leaves this helper only, which is enough to keep the loop from indexing
    // past the expected values.
    ASSERT_EQ(fills.size(), expected.size()) << "at " << time;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        EXPECT_NEAR(fills[i], expected[i], 1e-12) << "word " << i << " at " << time;
    }
}

TEST(TranscriptWordPacing, FillsFollowPlayback) {
    const TranscriptWordPacing pacing("Hi, all.", 10, 25); // boundaries 6 and 15 over 15 s
    // The total weight equals the duration, so one second of playback covers one unit. At 13,
    // three units have passed and the first word is 3/6 full; at 19, nine have passed, which fills
    // the first word's 6 and leaves 3 of the second word's 9.
    expectFills(pacing, 9, {0, 0});
    expectFills(pacing, 10, {0, 0});
    expectFills(pacing, 13, {0.5, 0});
    expectFills(pacing, 16, {1, 0});
    expectFills(pacing, 19, {1, 3.0 / 9.0});
    expectFills(pacing, 25, {1, 1});
    expectFills(pacing, 30, {1, 1});
    expectFills(pacing, std::nan(""), {0, 0});
    expectFills(pacing, std::numeric_limits<double>::infinity(), {1, 1});
    expectFills(pacing, -std::numeric_limits<double>::infinity(), {0, 0});
}

TEST(TranscriptWordPacing, EmptySpanFillsEverythingAtItsEnd) {
    const TranscriptWordPacing pacing("all at once", 5, 5);
    // With no duration there is no fraction to compute, so all words switch from empty to full
    // when the end is reached.
    EXPECT_EQ(pacing.fills(4.999), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(pacing.fills(5), (std::vector<double>{1, 1, 1}));
    const TranscriptWordPacing reversed("backwards", 5, 3);
    // When the end lies before the start, the end decides: 4 is past 3 and the word is full,
    // although the start at 5 has not come yet.
    EXPECT_EQ(reversed.fills(4), (std::vector<double>{1}));
    EXPECT_EQ(reversed.fills(2), (std::vector<double>{0}));
}

// --- Monograms ---------------------------------------------------------------

TEST(SpeakerMonogram, Initials) {
    // The initials come from the first and last words, so a middle word is skipped, and a single
    // word gives one letter. An address counts only up to its at sign, which leaves "@handle" with
    // nothing and gives the question mark. Bracketed text is dropped before the words are picked.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"North Star", "NS"},
        {"alpha", "A"},
        {"left-mid right", "LR"},
        {"   ", "?"},
        {"", "?"},
        {"42", "4"},
        {"ada.lovelace@example.org", "AL"},
        {"@handle", "?"},
        {"(guest) zoë émile", "ZÉ"},
        {"J. R.", "JR"},
        {"ß", "SS"},                // full upper-casing lengthens it
        {"élodie_Ünal", "ÉÜ"},
        {"e\u0301mile", "E\u0301"}, // the whole first character
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(SpeakerMonogram::initials(name), expected) << name;
    }
}

TEST(SpeakerMonogram, PaletteIndexIsStableFNV1a) {
    // A palette with no colours, or a negative count, gives 0 instead of a division by zero.
    EXPECT_EQ(SpeakerMonogram::paletteIndex("Ada", 0), 0);
    EXPECT_EQ(SpeakerMonogram::paletteIndex("Ada", -3), 0);
    // The empty name hashes to the offset basis 0xcbf29ce484222325.
    EXPECT_EQ(SpeakerMonogram::paletteIndex("", 1000), static_cast<std::int64_t>(0xcbf29ce484222325ULL % 1000));
    // FNV-1a of "a" is 0xaf63dc4c8601ec8c.
    EXPECT_EQ(SpeakerMonogram::paletteIndex("a", 1'000'003),
              static_cast<std::int64_t>(0xaf63dc4c8601ec8cULL % 1'000'003));
    EXPECT_EQ(SpeakerMonogram::paletteIndex("Zoë", 8), SpeakerMonogram::paletteIndex("Zoë", 8));
    // A trailing space changes the hash, so names are not trimmed here. The large palette makes a
    // chance collision of the two unlikely.
    EXPECT_NE(SpeakerMonogram::paletteIndex("Zoë ", 1'000'003), SpeakerMonogram::paletteIndex("Zoë", 1'000'003));
}

} // namespace
} // namespace mirvak
