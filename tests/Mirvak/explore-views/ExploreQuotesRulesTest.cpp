// The Quotes page's rules without a display: which quotes the board shows
// and in what order under each filter and search, the header's texts, the
// empty boards, the stored filter, the card's texts and the starred card's
// spring.

#include "Mirvak/explore-views/ExploreQuotesRules.h"
#include "Mirvak/ui/SpringEasing.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace mirvak::test {
namespace {

using Filter = ExploreQuotesRules::Filter;

// Builds the quotes behind the rules tested here, which are plain functions called without any
// widget. Quotes with the same title share a meeting id, as D and E do with "M-Retro". The start
// time is the same for each and reads as Mar 4, 2025 in UTC, which the caption test relies on.
ExploreQuote quote(double offset, const std::string& text, const std::string& title,
                   std::optional<std::string> speaker, double score, ExploreQuote::Origin origin,
                   std::optional<std::string> note = std::nullopt) {
    ExploreQuote made;
    made.moment.meetingID = "M-" + title;
    made.moment.meetingTitle = title;
    made.moment.meetingStartedAt = Date{1741080600};
    made.moment.sourceID = "microphone";
    made.moment.offset = offset;
    made.moment.text = text;
    made.moment.speaker = std::move(speaker);
    made.score = score;
    made.origin = origin;
    made.note = std::move(note);
    return made;
}

// Five quotes, named by letter: A a marked moment of the user's with a
// note; B, D and E transcript lines of equal score (their snapshot order
// decides among them); C the best transcript line, with no speaker.
const std::vector<ExploreQuote>& board() {
    // Built once and kept, so the addresses of the quotes stay the same for the whole run.
    // lettersOf() depends on that. A new quote belongs at the end, or the letters used in the
    // cases move.
    static const std::vector<ExploreQuote> quotes = {
        quote(12, "We ship on Friday.", "Planning", std::string("You"), 10, ExploreQuote::Origin::moment,
              std::string("Launch date — agreed")),
        quote(40, "Honestly, the café numbers are wild.", "Weekly sync", std::string("Ben"), 2.5,
              ExploreQuote::Origin::transcript),
        quote(75, "This is the best quarter we have ever had.", "Board review", std::nullopt, 3.0,
              ExploreQuote::Origin::transcript),
        quote(90, "Let's never do that again.", "Retro", std::string("you"), 2.5, ExploreQuote::Origin::transcript),
        quote(120, "I will own the follow-up myself.", "Retro", std::string("You (host)"), 2.5,
              ExploreQuote::Origin::transcript),
    };
    return quotes;
}

// 'A' is index 0 and 'E' index 4. at() throws for a letter past the board, so a mistyped case
// fails instead of reading beyond the vector.
std::string idOf(char letter) {
    return board().at(static_cast<std::size_t>(letter - 'A')).id();
}

// The order of the letters carries no meaning, as the result is a set: "EBC" and "BCE" give the
// same stars. An empty string gives an empty set.
std::set<std::string> ids(const std::string& letters) {
    std::set<std::string> result;
    for (char letter : letters) {
        result.insert(idOf(letter));
    }
    return result;
}

// Turns each pointer back into its letter by its distance from the start of board(), so a pointer
// to the third quote is 2 steps in and gives 'C'. This holds only for pointers into board()
// itself; a pointer to a copy would make the subtraction undefined.
std::string lettersOf(const std::vector<const ExploreQuote*>& shown) {
    std::string letters;
    for (const ExploreQuote* each : shown) {
        letters += static_cast<char>('A' + (each - board().data()));
    }
    return letters;
}

TEST(ExploreQuotesRulesTest, TheBoardUnderFiltersSearchesStarsAndHiddenQuotes) {
    // name, filter, search, starred, hidden → the board's letters in order.
    struct Case {
        const char* name;
        Filter filter;
        const char* search;
        const char* starred;
        const char* hidden;
        const char* expected;
    };
    // For example, with E, B and C starred, C leads with 3.0, B and E tie at 2.5 and keep their
    // snapshot order, and then come the unstarred A with 10 and D with 2.5: "CBEAD". A star thus
    // outweighs any score. Under mine, "you" and "You (host)" do not count as "You", which leaves
    // A.
    const Case cases[] = {
        {"by score, ties in snapshot order", Filter::all, "", "", "", "ACBDE"},
        {"starred first, then score", Filter::all, "", "D", "", "DACBE"},
        {"starred among themselves by score, then order", Filter::all, "", "EBC", "", "CBEAD"},
        {"hidden quotes never show", Filter::all, "", "", "AC", "BDE"},
        {"hidden wins over starred", Filter::starred, "", "AB", "A", "B"},
        {"starred keeps only stars", Filter::starred, "", "DB", "", "BD"},
        {"starred with none", Filter::starred, "", "", "", ""},
        {"marked moments only", Filter::moments, "", "", "", "A"},
        {"mine needs exactly You", Filter::mine, "", "", "", "A"},
        {"mine without a hidden A", Filter::mine, "", "", "A", ""},
        {"blank search keeps all", Filter::all, "  \n\t ", "", "", "ACBDE"},
        {"search finds the note", Filter::all, "launch DATE", "", "", "A"},
        {"search finds the speaker", Filter::all, "ben", "", "", "B"},
        {"search finds the meeting title", Filter::all, "BOARD", "", "", "C"},
        {"search ignores accents", Filter::all, "cafe", "", "", "B"},
        {"search is trimmed", Filter::all, "  retro\n", "", "", "DE"},
        {"search and filter together", Filter::moments, "retro", "", "", ""},
        {"search finds nothing", Filter::all, "zebra", "", "", ""},
    };
    for (const Case& each : cases) {
        // Adds the case's name to a failure, as the assertion below has the same position for each
        // row of the table.
        SCOPED_TRACE(each.name);
        // Made anew for each case, so stars and hidden quotes do not leak from one row into the
        // next.
        ExploreUserState state;
        state.starredQuotes = ids(each.starred);
        state.hiddenQuotes = ids(each.hidden);
        EXPECT_EQ(lettersOf(ExploreQuotesRules::visible(board(), each.filter, each.search, state)), each.expected);
    }
}

TEST(ExploreQuotesRulesTest, HeaderTextsAndEmptyBoards) {
    EXPECT_EQ(ExploreQuotesRules::countText(0, "en_US"), "0 quotes");
    EXPECT_EQ(ExploreQuotesRules::countText(1, "en_US"), "1 quote");
    EXPECT_EQ(ExploreQuotesRules::countText(2, "en_US"), "2 quotes");
    // The thousands separator comes from the locale passed in, so the expected text does not
    // depend on the machine's own settings.
    EXPECT_EQ(ExploreQuotesRules::countText(1204, "en_US"), "1,204 quotes");

    ExploreUserState state;
    // No title at all, rather than one with a zero: the header has nothing to offer while nothing
    // is hidden.
    EXPECT_EQ(ExploreQuotesRules::showHiddenTitle(state), std::nullopt);
    // Ids of quotes no longer on any board count too.
    state.hiddenQuotes = {idOf('B'), "M-gone@10#abc" + std::string("transcript")};
    EXPECT_EQ(ExploreQuotesRules::showHiddenTitle(state), "Show Hidden (2)");

    using Empty = ExploreQuotesRules::Empty;
    EXPECT_EQ(ExploreQuotesRules::emptyBoard(Filter::starred),
              (Empty{"No Starred Quotes", "star", "Star a quote to keep it at the top of the board."}));
    // Starred has a text of its own, and the other three filters share one.
    for (Filter other : {Filter::all, Filter::moments, Filter::mine}) {
        EXPECT_EQ(ExploreQuotesRules::emptyBoard(other), (Empty{"No Quotes", "quote.opening", "Try another filter."}));
    }
    EXPECT_EQ(ExploreQuotesRules::noQuotesYet().title, "No Quotes Yet");
}

TEST(ExploreQuotesRulesTest, TheStoredFilterReadsOnlyItsRawValues) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    EXPECT_EQ(ExploreQuotesRules::filter(defaults), Filter::all) << "nothing stored";
    // stored text → filter
    const std::map<std::string, Filter> cases = {
        {"all", Filter::all},
        {"starred", Filter::starred},
        {"moments", Filter::moments},
        {"mine", Filter::mine},
        {"best", Filter::all},
        {"Starred", Filter::all},
        {"", Filter::all},
        {" mine", Filter::all},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        defaults.setString(ExploreQuotesRules::filterKey, stored);
        EXPECT_EQ(ExploreQuotesRules::filter(defaults), expected);
    }
    // Stored again because the map is walked in key order, which leaves "starred" as the last
    // value written by the loop.
    defaults.setString(ExploreQuotesRules::filterKey, "best");
    EXPECT_EQ(ExploreQuotesRules::filter(defaults), Filter::all);
    // Uses the literal key where the lines above use filterKey, which also pins the key's text.
    EXPECT_EQ(defaults.string("explore.quotes.filter"), "best") << "reading never rewrites the setting";
    // Writing a filter and parsing it back must give the same filter, or a choice would be lost
    // when the page is next opened.
    for (Filter each : ExploreQuotesRules::filters) {
        EXPECT_EQ(ExploreQuotesRules::parse(ExploreQuotesRules::rawValue(each)), each);
    }
    // The labels differ from the stored values: "moments" is shown as "Marked" and "mine" as
    // "Yours". A label can be reworded without touching saved settings.
    EXPECT_EQ(ExploreQuotesRules::label(Filter::moments), "Marked");
    EXPECT_EQ(ExploreQuotesRules::label(Filter::mine), "Yours");
}

TEST(ExploreQuotesRulesTest, CitationsAndTheCardsTexts) {
    ScopedTimeZone zone("UTC");
    const ExploreQuote& spoken = board()[1];
    const ExploreQuote& unspoken = board()[2];
    // The escapes are the UTF-8 bytes of the curly quotation marks, the accented letter and the
    // long dash. A hex escape takes in all hex digits that follow it, so a text beginning with a
    // letter from a to f would have to be split into two literals. The offset of 40 s reads as
    // 0:40.
    EXPECT_EQ(spoken.citation(), "\xE2\x80\x9CHonestly, the caf\xC3\xA9 numbers are wild.\xE2\x80\x9D \xE2\x80\x94 Ben, "
                                 "Weekly sync (0:40)");
    EXPECT_EQ(unspoken.citation(),
              "\xE2\x80\x9CThis is the best quarter we have ever had.\xE2\x80\x9D \xE2\x80\x94 Board review (1:15)");
    ExploreQuote long_ = unspoken;
    // 3723 s is 1 h, 2 min and 3 s. From an hour on the time has three parts, and the minutes are
    // padded to two digits. The 9 below is the length of "(1:02:03)".
    long_.moment.offset = 3723;
    EXPECT_EQ(long_.citation().substr(long_.citation().size() - 9), "(1:02:03)");

    EXPECT_EQ(ExploreQuotesRules::accessibleLabel(spoken), "Quote by Ben: Honestly, the café numbers are wild.");
    // A missing speaker is spoken as "unknown" here, while the citation above simply leaves the
    // name out.
    EXPECT_EQ(ExploreQuotesRules::accessibleLabel(unspoken),
              "Quote by unknown: This is the best quarter we have ever had.");
    EXPECT_EQ(ExploreQuotesRules::captionLine(spoken, "en_US", "UTC"), "Weekly sync · Mar 4, 2025 · 0:40");
    EXPECT_EQ(ExploreQuotesRules::shareDateLine(spoken, "en_US", "UTC"), "Weekly sync · Mar 4, 2025");

    EXPECT_EQ(ExploreQuotesRules::starTitle(true), "Unstar");
    EXPECT_EQ(ExploreQuotesRules::starTitle(false), "Star");
    EXPECT_EQ(ExploreQuotesRules::starActionName(true), "Unstar Quote");
    EXPECT_EQ(ExploreQuotesRules::starActionName(false), "Star Quote");
    EXPECT_EQ(ExploreQuotesRules::shareSymbol(spoken.id(), spoken.id()), "checkmark");
    EXPECT_EQ(ExploreQuotesRules::shareSymbol(unspoken.id(), spoken.id()), "ellipsis.circle");
    // With nothing copied yet, no quote may show the check mark.
    EXPECT_EQ(ExploreQuotesRules::shareSymbol(std::nullopt, spoken.id()), "ellipsis.circle");
}

TEST(ExploreQuotesRulesTest, TheStarredCardSpringsFromItsPlaceToTheTop) {
    // The two rectangles have the same size and differ in place, so what the assertions see is
    // pure movement.
    const SpringEasing spring{0.5, 0.85};
    const QRect from(338, 410, 300, 120);
    const QRect to(24, 24, 300, 120);
    EXPECT_EQ(ExploreQuotesRules::springFrame(from, to, spring, 0), from);
    EXPECT_EQ(ExploreQuotesRules::springFrame(from, to, spring, -1), from) << "before the start it has not moved";
    // At the settling time the frame must equal the target exactly, with no remainder from
    // rounding, and it must stay there for later times.
    EXPECT_EQ(ExploreQuotesRules::springFrame(from, to, spring, spring.settlingDuration()), to);
    EXPECT_EQ(ExploreQuotesRules::springFrame(from, to, spring, 10), to);
    // Early in the movement the top edge must lie strictly between 410 and 24, which a card that
    // jumped or had not set out would fail.
    const QRect half = ExploreQuotesRules::springFrame(from, to, spring, 0.15);
    EXPECT_LT(half.top(), from.top());
    EXPECT_GT(half.top(), to.top());
    EXPECT_EQ(half.size(), from.size());
}

} // namespace
} // namespace mirvak::test
