// The texts and choices of the meaning-search views, without a display.
#include "Mirvak/search-views/SemanticSearchViewRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak {
namespace {

using Rules = SemanticSearchViewRules;
using State = SemanticIndexState;
using Body = Rules::Body;

// Each state is checked for its indicator and its wording together, because the status line shows
// the two side by side.
TEST(SemanticSearchViewRules, StatusLines) {
    // state | indicator | text
    struct Row {
        const char* name;
        State state;
        Rules::StatusIndicator indicator;
        const char* text;
    };
    // The arguments are easy to swap: preparing() takes the finished count and then the total,
    // while ready() takes meetings and then passages. So ready(2, 5) reads "5 passages in 2
    // transcribed meetings", and ready(0, 4) counts as having no meetings despite its 4 passages.
    const Row rows[] = {
        {"idle", State::idle(), Rules::StatusIndicator::spinner, "Preparing semantic index…"},
        {"nothing to prepare", State::preparing(0, 0), Rules::StatusIndicator::progress,
         "Preparing semantic index… 0/0 meetings"},
        {"one of one stays plural", State::preparing(1, 1), Rules::StatusIndicator::progress,
         "Preparing semantic index… 1/1 meetings"},
        {"three of ten", State::preparing(3, 10), Rules::StatusIndicator::progress,
         "Preparing semantic index… 3/10 meetings"},
        {"singular", State::ready(1, 1), Rules::StatusIndicator::sparkle,
         "Meaning search covers 1 passage in 1 transcribed meeting."},
        {"plural", State::ready(2, 5), Rules::StatusIndicator::sparkle,
         "Meaning search covers 5 passages in 2 transcribed meetings."},
        {"no meetings even with passages", State::ready(0, 4), Rules::StatusIndicator::sparkle,
         "Meaning search is ready. No transcribed meetings yet."},
        {"failed", State::failed("The disk is full."), Rules::StatusIndicator::warning,
         "The semantic index could not be prepared: The disk is full."},
        {"unavailable", State::unavailable(), Rules::StatusIndicator::warning,
         "Meaning search is unavailable: this computer has no on-device English or Portuguese sentence model."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::statusIndicator(row.state), row.indicator);
        EXPECT_EQ(Rules::statusText(row.state), row.text);
    }
    // A total of zero becomes one, so the ring gets 0 of 1 and no division by zero can follow.
    // Other totals pass through, as 3 of 10 does.
    EXPECT_EQ(Rules::progressValue(State::preparing(0, 0)), std::make_pair(std::int64_t{0}, std::int64_t{1}));
    EXPECT_EQ(Rules::progressValue(State::preparing(3, 10)), std::make_pair(std::int64_t{3}, std::int64_t{10}));
}

TEST(SemanticSearchViewRules, MissingLanguagesAreNamedInOrder) {
    using L = SemanticLanguage;
    // missingLanguages() takes the languages that are present and gives back the others, so
    // passing English names Portuguese.
    EXPECT_EQ(Rules::missingLanguagesText(Rules::missingLanguages({L::english})),
              "Portuguese is not available on this computer.");
    EXPECT_EQ(Rules::missingLanguagesText(Rules::missingLanguages({})),
              "English and Portuguese is not available on this computer.");
    // With both present nothing is missing and the text is empty, whatever order they are passed
    // in.
    EXPECT_EQ(Rules::missingLanguagesText(Rules::missingLanguages({L::portuguese, L::english})), "");
}

TEST(SemanticSearchViewRules, TheFirstBodyThatAppliesIsShown) {
    // state | groups | searched | searching | body
    struct Row {
        const char* name;
        State state;
        bool groups;
        bool searched;
        bool searching;
        Body body;
    };
    // The order of the checks is the rule here. An unavailable index comes first, then a ready
    // index with no meetings, both even over groups from an earlier search. Groups come next and
    // stay up while a new search runs. "No passages" needs a search that has finished; whatever
    // remains shows nothing. A failed index is not treated like an unavailable one.
    const Row rows[] = {
        {"unavailable before all", State::unavailable(), true, true, false, Body::unavailable},
        {"no transcripts over earlier groups", State::ready(0, 0), true, true, false, Body::noTranscripts},
        {"groups", State::ready(2, 5), true, true, true, Body::groups},
        {"searched, none found", State::ready(2, 5), false, true, false, Body::noPassages},
        {"searching with nothing shown", State::ready(2, 5), false, true, true, Body::nothing},
        {"never searched", State::ready(2, 5), false, false, false, Body::nothing},
        {"never searched while searching", State::preparing(1, 3), false, false, true, Body::nothing},
        {"failed index still answers", State::failed("x"), false, true, false, Body::noPassages},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::body(row.state, row.groups, row.searched, row.searching), row.body);
    }
    EXPECT_EQ(Rules::emptyState(Body::noPassages, State::preparing(1, 3)).description,
              "Some meetings are still being indexed. Try again in a moment, describe it another way, or switch to "
              "Exact.");
    // An idle index has yet to be prepared, so it gets the same advice to try again as one in
    // progress. A failed one does not, since waiting would not help.
    EXPECT_EQ(Rules::emptyState(Body::noPassages, State::idle()).description,
              Rules::emptyState(Body::noPassages, State::preparing(1, 3)).description);
    EXPECT_EQ(Rules::emptyState(Body::noPassages, State::failed("x")).description,
              "Try describing it another way, widen the filters, or switch to Exact.");
    // Only the unavailable state offers the switch to exact search here; a library without
    // transcripts does not.
    EXPECT_TRUE(Rules::emptyState(Body::unavailable, State::unavailable()).offersExactSearch);
    EXPECT_FALSE(Rules::emptyState(Body::noTranscripts, State::ready(0, 0)).offersExactSearch);
}

TEST(SemanticSearchViewRules, RelevanceLevelsAndOffsets) {
    // score | level | tooltip
    const std::tuple<float, int, const char*> levels[] = {{0.4f, 3, "High relevance"},
                                                          {0.25f, 2, "Medium relevance"},
                                                          {0.2499f, 1, "Low relevance"},
                                                          {std::nanf(""), 1, "Low relevance"}};
    for (const auto& [score, level, tooltip] : levels) {
        SCOPED_TRACE(score);
        EXPECT_EQ(Rules::relevanceLevel(score), level);
        EXPECT_EQ(Rules::relevanceTooltip(score), tooltip);
    }
    // Fractions of a second are dropped, not rounded: 59.9 stays 0:59 and does not become 1:00.
    // 754 is 12 minutes and 34 seconds, and hours appear from 3600 on.
    EXPECT_EQ(Rules::offsetText(59.9), "0:59");
    EXPECT_EQ(Rules::offsetText(754), "12:34");
    EXPECT_EQ(Rules::offsetText(3600), "1:00:00");

    SemanticSearchResult result;
    result.start = 754;
    result.score = 0.3f;
    result.snippet = "We spend too much.";
    // The score of 0.3 falls between the table's 0.25 and 0.4 and reads as medium, in lower case
    // because it stands inside the sentence.
    EXPECT_EQ(Rules::passageAccessibleLabel("Budget", result), "Budget, at 12:34, medium relevance. We spend too much.");
}

TEST(SemanticSearchViewRules, TheSearchKeyHoldsOnlyTheScopesIDsInOrder) {
    Meeting first("First", 0, {});
    Meeting second("Second", 0, {});
    const ArchiveEntry a("/a", first);
    const ArchiveEntry b("/b", second);
    const auto key = Rules::searchKey("budget", {a, b}, 3);
    EXPECT_NE(Rules::searchKey("budget", {b, a}, 3), key) << "reordered scope";
    // The renamed copy keeps its meeting ID, so the key stays equal and a rename does not call for
    // a new search.
    EXPECT_EQ(Rules::searchKey("budget", {ArchiveEntry("/a", first.withTitle("Renamed")), b}, 3), key);
    EXPECT_NE(Rules::searchKey("budget ", {a, b}, 3), key) << "the query is taken verbatim";
    EXPECT_NE(Rules::searchKey("budget", {a, b}, 4), key) << "a new generation";
    // The check a redraw makes agrees with building the key.
    EXPECT_TRUE(key.matches("budget", {ArchiveEntry("/a", first.withTitle("Renamed")), b}, 3));
    EXPECT_FALSE(key.matches("budget", {b, a}, 3));
    // A scope that is only the start of the key's scope must not match, so the lengths have to be
    // compared as well as the IDs.
    EXPECT_FALSE(key.matches("budget", {a}, 3));
    EXPECT_FALSE(key.matches("budget", {a, b}, 4));
    // Case counts as well as spacing, because the query is compared exactly as typed.
    EXPECT_FALSE(key.matches("Budget", {a, b}, 3));
    // The browser's shared rows make and match the same key.
    EXPECT_EQ(Rules::searchKey("budget", sharedArchiveEntries(std::vector<ArchiveEntry>{a, b}), 3), key);
    EXPECT_TRUE(key.matches("budget", sharedArchiveEntries(std::vector<ArchiveEntry>{a, b}), 3));
    EXPECT_FALSE(key.matches("budget", sharedArchiveEntries(std::vector<ArchiveEntry>{b, a}), 3));
    EXPECT_FALSE(key.matches("budget", sharedArchiveEntries(std::vector<ArchiveEntry>{a}), 3));
}

TEST(SemanticSearchViewRules, TheStartInTheLocalesOwnOrder) {
    const Date start{1'765'000'000}; // 2025-12-06 05:46:40 UTC
    const std::string english = Rules::startText(start, "en_US", "UTC");
    // Only fragments are looked for, since the characters between them, such as the space before
    // AM, come from locale data and can differ between its versions.
    EXPECT_NE(english.find("Dec 6, 2025"), std::string::npos) << english;
    EXPECT_NE(english.find("5:46"), std::string::npos) << english;
    EXPECT_NE(english.find("AM"), std::string::npos) << english;
    const std::string portuguese = Rules::startText(start, "pt_BR", "UTC");
    // The search for "5:46" above would also succeed on "05:46", so it is the AM check that tells
    // the two clocks apart: present in English, absent in Brazilian Portuguese.
    EXPECT_NE(portuguese.find("05:46"), std::string::npos) << portuguese;
    EXPECT_EQ(portuguese.find("AM"), std::string::npos) << portuguese;
}

} // namespace
} // namespace mirvak
