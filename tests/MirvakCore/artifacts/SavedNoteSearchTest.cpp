/*
 * Checks the text shown for saved notes in a search and in a plain list. A snippet is an excerpt
 * around the first match, taken from the note or, failing that, from the title; a preview is the
 * beginning of the same texts. The same search runs either through a one-off call or through a
 * prepared Query reused over many notes, and both must agree. Two tests compare results computed
 * in different ways instead of fixed strings, so they cover many locales and scripts.
 */
#include "MirvakCore/artifacts/SavedNoteSearch.h"

#include "MirvakCore/archive/transcripts/TranscriptFind.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Comes on top of the 180 characters of an excerpt or preview and is not counted among them.
const std::string ellipsis = "\u2026";

std::string repeated(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// `count` characters cycling through the letters, so that any stretch of
// the text says where it came from.
std::string letters(std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    return text;
}

// Id and offset are the same for every marker, so results can differ only through title and note.
MomentMarker moment(std::string title, std::string note) { return MomentMarker{"m", 1, std::move(title), std::move(note)}; }

TEST(SavedNoteSearchTest, ExcerptOfAMatchInTheMiddleOfALongNote) {
    // "QUERY" at character 500 of a 1,000-character note of digits.
    const std::string note = repeated("1", 500) + "QUERY" + repeated("2", 495);
    // The excerpt has 60 characters of lead, 5 of match and 115 after it, 180 in all. Text is left
    // out at both ends, hence two ellipses.
    const auto snippet = SavedNoteSearch::snippet(moment("", note), "query", "en");
    ASSERT_TRUE(snippet);
    EXPECT_EQ(*snippet, ellipsis + repeated("1", 60) + "QUERY" + repeated("2", 115) + ellipsis)
        << "characters 440 to 620";
}

TEST(SavedNoteSearchTest, LongMatchesGetLessLead) {
    // Columns: case name, match length, expected lead before the match.
    struct Case {
        const char* name;
        std::size_t matchLength;
        std::size_t lead;
    };
    // The lead is 60 characters, or whatever the match leaves of 180 if that is less: 120 still
    // allows 60, 150 allows 30 and 200 allows none.
    const std::vector<Case> cases = {
        {"short", 5, 60},
        {"oneHundredTwenty", 120, 60},
        {"oneHundredFifty", 150, 30},
        {"twoHundred", 200, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // With 300 characters on either side, no excerpt reaches an end of the text. The text is
        // ASCII, so the position 300 is the same in bytes and characters.
        const std::string text = repeated("-", 300) + repeated("x", item.matchLength) + repeated("-", 300);
        const std::string excerpt = SavedNoteSearch::excerpt(text, 300, item.matchLength);
        // A match longer than the room left is itself cut: 200 characters become 180, and no text
        // follows them.
        const std::size_t matchLength = std::min<std::size_t>(item.matchLength, 180 - item.lead);
        EXPECT_EQ(excerpt, ellipsis + repeated("-", item.lead) + repeated("x", matchLength) +
                               repeated("-", 180 - item.lead - matchLength) + ellipsis);
    }
}

TEST(SavedNoteSearchTest, MatchesIgnoringCaseAndAccents) {
    // Columns: case name, title, note, query, expected snippet (empty: none).
    struct Case {
        const char* name;
        std::string title;
        std::string note;
        std::string query;
        std::string snippet;
    };
    const std::string note = "Lunch at the CAFÉ";
    // The note is searched before the title, and the snippet keeps the original spelling, not that
    // of the query. A query of nothing but combining marks finds nothing, even in a note holding
    // that mark, since nothing remains once accents are ignored. In the last row the match ends
    // between "e" and its combining accent, yet the excerpt must not separate the two.
    const std::vector<Case> cases = {
        {"accentAndCaseIgnored", "", note, "cafe", note},
        {"accentedQuery", "", "the cafe", "Café", "the cafe"},
        {"noteBeforeTitle", "cafe in title", "cafe in note", "cafe", "cafe in note"},
        {"titleWhenNoteDoesNotMatch", "cafe in title", "nothing here", "cafe", "cafe in title"},
        {"queryTrimmed", "", note, "  cafe\n", note},
        {"onlyWhiteSpace", "", note, " \n\t ", ""},
        {"onlyCombiningMarks", "", "e\u0301 accent", "\u0301\u0301", ""},
        {"noMatch", "title", note, "tea", ""},
        {"whiteSpaceCollapsedInExcerpt", "", "  one\n\ntwo   three  ", "two", "one two three"},
        {"wholeCharactersKept", "", "cafe\u0301 noir", "cafe", "cafe\u0301 noir"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto snippet = SavedNoteSearch::snippet(moment(item.title, item.note), item.query, "en");
        if (item.snippet.empty()) {
            // The streamed value is evaluated only when the expectation fails, which means a
            // snippet is present, so the dereference never meets an empty optional.
            EXPECT_FALSE(snippet) << *snippet;
        } else {
            ASSERT_TRUE(snippet);
            EXPECT_EQ(*snippet, item.snippet);
        }
    }
}

// A search prepares its query once and then reads note after note: each
// note must get the snippet a fresh search of it alone gives, whatever the
// notes before it held (matches, misses, long texts, invalid UTF-8).
TEST(SavedNoteSearchTest, OneQueryForManyNotesAnswersAsEachAlone) {
    // Hits, misses, an empty marker, a long text and invalid UTF-8 follow one another, so anything
    // a query kept from one note would show up in the next.
    const std::vector<MomentMarker> notes = {
        moment("Budget", "the CAF\u00c9 bill"),
        moment("cafe in title", "nothing here"),
        moment("", ""),
        moment("long", repeated("1", 400) + " cafe\u0301 " + repeated("2", 400)),
        moment("\xff\xfe", "caf\xff\xfe cafe"),
        moment("Caf\u00e9s", "ca\u200dfe and a second caf\u00e9"),
        moment("no", "no coffee"),
    };
    for (const std::string locale : {"", "en", "sv"}) {
        for (const std::string query : {"cafe", " Caf\u00e9 ", "\u0301", "e", "bill"}) {
            // Must stay outside the loop over notes: a Query built for each note would make both
            // sides of the comparison a fresh search.
            SavedNoteSearch::Query prepared(query, locale);
            for (const MomentMarker& note : notes) {
                SCOPED_TRACE(locale + ": " + query + " in " + note.title + " / " + note.note);
                // Compares optionals, so both sides must also agree when there is no snippet.
                EXPECT_EQ(prepared.snippet(note), SavedNoteSearch::snippet(note, query, locale));
            }
        }
    }
}

// The query's screen passes over notes and titles without searching them
// only where the collator finds nothing: each note and title is found
// exactly when the collator's own search finds the query in it.
TEST(SavedNoteSearchTest, NotesRuledOutQuicklyAreThoseWithoutAMatch) {
    // Texts where comparing letters byte by byte would mislead: a ligature, full-width letters, a
    // soft hyphen, a sharp s and the Kelvin sign can match plain queries. Others depend on the
    // locale, as "ch" counts as one letter in Czech and "ö" as a letter of its own in Swedish.
    const std::vector<MomentMarker> notes = {
        moment("", "caf\u00e9 decis\u00e3o pr\u00f3ximo na\u00efve S\u00e3o Paulo budget"),
        moment("S\u00c3O PAULO", "hotel flights"),
        moment("", "\uFB01nance and \uFF42\uFF55\uFF44\uFF47\uFF45\uFF54"),
        moment("bud\u00adget", "stra\u00dfe"),
        moment("", "bud-get, bud get"),
        moment("\u212Aelvin", "\xff budget"),
        moment("", "chata"),
        moment("\u00f6l", "l\u00b7l"),
    };
    for (const std::string locale : {"", "en", "sv", "cs", "de"}) {
        for (const std::string query : {"zanzibar", "sao", "budget", "finance", "strasse", "kelvin", "ch", "c", "ol",
                                        "hotel  flights", "decisao"}) {
            SavedNoteSearch::Query prepared(query, locale);
            // The collator's search gets the normalised query directly, while the Query above
            // starts from the raw text, such as "hotel  flights" with two spaces.
            const std::optional<std::string> normalized = TranscriptFind::normalizedQuery(query, locale);
            ASSERT_TRUE(normalized);
            for (const MomentMarker& note : notes) {
                SCOPED_TRACE(locale + ": " + query + " in " + note.title + " / " + note.note);
                // This is the reference answer, found without the screen. Either text may match,
                // as a snippet can come from the note or the title.
                const bool found = text::findInsensitive(note.note, *normalized, 0, locale).has_value() ||
                                   text::findInsensitive(note.title, *normalized, 0, locale).has_value();
                EXPECT_EQ(prepared.snippet(note).has_value(), found);
            }
        }
    }
}

TEST(SavedNoteSearchTest, PreviewsTheStartOfTheNoteOrTitle) {
    // Columns: case name, title, note, expected preview.
    struct Case {
        const char* name;
        std::string title;
        std::string note;
        std::string preview;
    };
    // Exactly 180 characters pass whole and the 181st brings the cut and the ellipsis. The limit
    // counts characters, so an emoji of four UTF-8 bytes counts once. A note of white space gives
    // way to the title, and two empty texts give an empty preview, not an error.
    const std::vector<Case> cases = {
        {"noteOf180Whole", "t", letters(0, 180), letters(0, 180)},
        {"noteOf181Cut", "t", letters(0, 181), letters(0, 180) + ellipsis},
        {"blankNoteShowsTitle", "The title", " \n ", "The title"},
        {"bothEmpty", "", "", ""},
        {"untrimmedNoteCollapsed", "t", "\n  first line\nsecond ", "first line second"},
        {"emojiCountOnce", "t", repeated("\U0001F600", 181), repeated("\U0001F600", 180) + ellipsis},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(SavedNoteSearch::preview(moment(item.title, item.note)), item.preview);
    }
}

} // namespace
} // namespace mirvak
