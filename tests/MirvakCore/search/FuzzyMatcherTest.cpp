/*
 * Checks fuzzy subsequence matching at three levels: how text is folded into units with boundary
 * bonuses, how a query scores against a text, and how a score is normalized. The tables hold
 * scores worked out by hand, and go through `match` with plain strings. The random test builds a
 * `FuzzyQuery` and a `FuzzyText` itself, hands the same pair to `bruteForceBest` and to the
 * matcher, and requires equal scores. Two kinds of position must not be mixed: indices into folded
 * units, which drive gaps and boundary bonuses, and character offsets, which the reported ranges
 * use.
 */
#include "MirvakCore/search/FuzzyMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Ranges = std::vector<FuzzyRange>;

struct MatchCase {
    const char* name;
    const char* query;
    const char* text;
    // Zero is a real match, as for an empty query, and differs from an empty optional.
    std::optional<std::int64_t> score; // nothing: no match
    // Half-open character offsets, not bytes: "Résumé" matched whole is {0, 6}, although each é
    // takes two bytes in UTF-8.
    Ranges ranges;
};

TEST(FuzzyMatcher, Table) {
    // The sums spell out the rules: 16 per matched unit, 10 or 7 for a boundary, 15 for the text's
    // first character, 12 for a consecutive step. For "ws" in "Weekly sync", W gives 16 + 10 + 15
    // = 41; s comes after a gap of six units, which costs 3 + 5 = 8, and gives 16 + 10 - 8 = 18;
    // the total is 59.
    const std::vector<MatchCase> cases = {
        // name                                   query      text            score  ranges
        {"empty query, empty text", "", "", 0, {}},
        {"white-space query matches anything", "  ", "abc", 0, {}},
        {"empty text matches nothing else", "a", "", std::nullopt, {}},
        {"longer query than text", "abc", "ab", std::nullopt, {}},
        {"permutation is no subsequence", "ba", "ab", std::nullopt, {}},
        {"ws in Weekly sync", "ws", "Weekly sync", 59, {{0, 1}, {7, 8}}},
        {"ab in ab", "ab", "ab", 69, {{0, 2}}},
        {"b in ab", "b", "ab", 15, {{1, 2}}},
        {"b in a b", "b", "a b", 24, {{2, 3}}},
        {"accents and case fold", "resume", "Résumé", 16 * 6 + 10 + 15 + 12 * 5, {{0, 6}}},
        {"E matches é", "E", "é", 16 + 10 + 15, {{0, 1}}},
        {"full width folds", "abc", "ＡＢＣ", 16 * 3 + 10 + 15 + 12 * 2, {{0, 3}}},
        {"decomposed accent stays one character", "e", "e\u0301x", 16 + 10 + 15, {{0, 1}}},
        {"leading gap stops at eight", "z", "aaaaaaaaaaaaaaaaaaaaz", 16 - 8, {{20, 21}}},
        {"leading gap of eight", "z", "aaaaaaaaz", 16 - 8, {{8, 9}}},
        {"leading white space: no prefix bonus", "a", "  ab", 16 + 10 - 2, {{2, 3}}},
        {"camel case", "mn2", "meetingNotes2024", 41 + 16 + 7 - 8 + 16 + 7 - 6, {{0, 1}, {7, 8}, {12, 13}}},
        {"invalid UTF-8 is a character of its own", "ab", "\xFF" "ab", 16 + 10 - 1 + 16 + 12, {{1, 3}}},
        {"CR LF is one character", "b", "a\r\nb", 16 + 10 - 2, {{2, 3}}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto match = FuzzyMatcher::match(std::string(item.query), std::string(item.text));
        // A fatal assertion, because the lines below dereference both optionals.
        ASSERT_EQ(match.has_value(), item.score.has_value());
        if (!match) {
            continue;
        }
        EXPECT_EQ(match->score, *item.score);
        EXPECT_EQ(match->ranges, item.ranges);
    }
}

TEST(FuzzyMatcher, WhiteSpaceInsideTheQueryIsIgnored) {
    const auto spaced = FuzzyMatcher::match(std::string("wk sync"), std::string("Weekly sync"));
    const auto joined = FuzzyMatcher::match(std::string("wksync"), std::string("Weekly sync"));
    // Without this check two failed matches would compare equal and the test would pass.
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced, joined);
}

TEST(FuzzyText, BoundaryBonuses) {
    const struct {
        const char* name;
        const char* text;
        // One entry per folded unit, not per character: "ßa" folds to s, s, a and so has three
        // entries.
        std::vector<std::int16_t> bonuses;
    } cases[] = {
        {"camel case and digits", "meetingNotes2024", {10, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 7, 0, 0, 0}},
        {"words", "Weekly sync", {10, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0}},
        {"letter after digit", "2a", {10, 7}},
        {"uppercase after uppercase", "AB", {10, 0}},
        {"after punctuation", "a-b", {10, 0, 10}},
        {"separator first", " a", {0, 10}},
        {"after a symbol", "+a", {0, 10}},
        {"other after a letter", "a\u200Db", {10, 0, 0}},
        {"several units keep the bonus on the first", "ßa", {10, 0, 0}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(FuzzyText(item.text).boundaryBonus, item.bonuses);
    }
}

TEST(FuzzyText, UnitsOffsetsAndCount) {
    const FuzzyText text("Aß\u0301é");
    EXPECT_EQ(text.characterCount, 3);
    // ß folds to two units and its combining accent to none, so three characters give four units.
    // Both s units carry character offset 1, which lets a match on either one be reported as the
    // whole character.
    EXPECT_EQ(text.units, (std::vector<std::uint32_t>{'a', 's', 's', 'e'}));
    EXPECT_EQ(text.characterOffsets, (std::vector<std::int32_t>{0, 1, 1, 2}));
    EXPECT_EQ(FuzzyText::folded("Terça-Feira ＡＢ"), "terca-feira ab");
    EXPECT_EQ(FuzzyText::folded("MARÇO"), "marco");
    EXPECT_EQ(FuzzyText::folded("Mês\r\n"), "mes\n");
    // A lone combining mark counts as a character but leaves no unit to match, so `units` may be
    // empty while `characterCount` is not zero.
    const FuzzyText onlyMark("\u0301");
    EXPECT_TRUE(onlyMark.units.empty());
    EXPECT_EQ(onlyMark.characterCount, 1);
}

TEST(FuzzyMatch, NormalizedScore) {
    // A query length of two divides by 76, so 69 becomes about 0.91. The result is held within 0
    // and 1, and length zero gives 0 instead of a division by zero.
    EXPECT_EQ((FuzzyMatch{69, {}}).normalizedScore(2), 69.0 / 76.0);
    EXPECT_EQ((FuzzyMatch{0, {}}).normalizedScore(0), 0);
    EXPECT_EQ((FuzzyMatch{-5, {}}).normalizedScore(1), 0);
    EXPECT_EQ((FuzzyMatch{100, {}}).normalizedScore(1), 1);
    EXPECT_EQ((FuzzyMatch{41, {}}).normalizedScore(1), 1);
}

// Every alignment of the query in the text, scored directly from the rules:
// the dynamic programme must find the best of them.
std::optional<std::int64_t> bruteForceBest(const FuzzyQuery& query, const FuzzyText& text) {
    const auto& q = query.units;
    const auto& t = text.units;
    if (q.empty()) {
        return 0;
    }
    std::optional<std::int64_t> best;
    std::vector<std::size_t> positions;
    // A lambda with a deduced type cannot name itself, so it receives itself as `self`. `from` is
    // one past the last chosen unit, which keeps the positions strictly ascending.
    const auto recurse = [&](auto&& self, std::size_t i, std::size_t from) -> void {
        if (i == q.size()) {
            std::int64_t score = 0;
            for (std::size_t k = 0; k < positions.size(); ++k) {
                const std::size_t p = positions[k];
                score += FuzzyMatcher::matchScore + text.boundaryBonus[p];
                if (k == 0) {
                    // The prefix bonus looks at the character offset, while the leading cost below
                    // counts units.
                    score += text.characterOffsets[p] == 0 ? FuzzyMatcher::prefixBonus : 0;
                    // The cast comes before the negation because `p` is unsigned and would wrap.
                    // The cost stops at 8, so units 8 and 20 pay the same.
                    score += std::max<std::int64_t>(-static_cast<std::int64_t>(p), -8);
                } else if (p == positions[k - 1] + 1) {
                    score += FuzzyMatcher::consecutiveBonus;
                } else {
                    const auto gap = static_cast<std::int64_t>(p - positions[k - 1] - 1);
                    // The first skipped unit costs 3 and each further one costs 1: a gap of four
                    // gives -3 - 3 = -6.
                    score += -3 - (gap - 1);
                }
            }
            if (!best || score > *best) {
                best = score;
            }
            return;
        }
        for (std::size_t p = from; p < t.size(); ++p) {
            if (t[p] == q[i]) {
                positions.push_back(p);
                self(self, i + 1, p + 1);
                positions.pop_back();
            }
        }
    };
    recurse(recurse, 0, 0);
    return best;
}

TEST(FuzzyMatcher, WindowedAlignmentEqualsBruteForce) {
    // Few letters, both cases, digits, separators and an accent, so texts
    // repeat units and hold every kind of boundary.
    const std::vector<std::string> alphabet = {"a", "b", "A", "B", "1", " ", "-", "á"};
    // The fixed seed repeats the same cases on each run with a given standard library.
    std::mt19937 random(20260310);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> textLength(0, 12);
    std::uniform_int_distribution<int> queryLength(1, 5);
    int matched = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::string query;
        // The length is drawn once, in the loop's initializer, and then counted down.
        for (int i = textLength(random); i > 0; --i) {
            text += alphabet[letter(random)];
        }
        for (int i = queryLength(random); i > 0; --i) {
            query += alphabet[letter(random)];
        }
        const FuzzyQuery fuzzyQuery(query);
        const FuzzyText fuzzyText(text);
        const auto expected = bruteForceBest(fuzzyQuery, fuzzyText);
        const auto match = FuzzyMatcher::match(fuzzyQuery, fuzzyText);
        SCOPED_TRACE("query \"" + query + "\" text \"" + text + "\"");
        ASSERT_EQ(match.has_value(), expected.has_value());
        if (!match) {
            continue;
        }
        ++matched;
        EXPECT_EQ(match->score, *expected);
        // The reported ranges lie inside the text, ascend and are disjoint.
        for (std::size_t k = 0; k < match->ranges.size(); ++k) {
            EXPECT_LT(match->ranges[k].lowerBound, match->ranges[k].upperBound);
            EXPECT_LE(match->ranges[k].upperBound, fuzzyText.characterCount);
            if (k > 0) {
                // Strictly less, so ranges that touch must have been merged: {0, 1} and {1, 2}
                // would fail where {0, 2} passes.
                EXPECT_LT(match->ranges[k - 1].upperBound, match->ranges[k].lowerBound);
            }
        }
    }
    EXPECT_GT(matched, 300) << "the random cases must exercise matches, not only rejections";
}

TEST(FuzzyMatcher, TiesPreferTheLeftmostEndAndConsecutiveSteps) {
    // "a" occurs twice with equal scores (no bonus, same leading cost after
    // the cap): the leftmost wins.
    const auto match = FuzzyMatcher::match(std::string("a"), std::string("xxxxxxxxxxaxa"));
    // Units 10 and 12 both score 16 - 8 = 8, so only the tie rule decides between them.
    ASSERT_TRUE(match);
    EXPECT_EQ(match->ranges, (Ranges{{10, 11}}));
}

} // namespace
} // namespace mirvak
