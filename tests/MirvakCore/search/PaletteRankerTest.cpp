/*
 * Checks how PaletteRanker scores and orders candidates against a query, with a fixed clock so
 * that recency is repeatable. Expected order is compared through candidate ids, while scores,
 * reasons and title ranges are checked on the results themselves. Later tests share one generated
 * library and compare a ranking helped by a PaletteMatchMemo, or cut by a limit, with the plain
 * full ranking. The memo carries state from query to query, so there the order of calls is part of
 * what is tested.
 */
#include "MirvakCore/search/PaletteRanker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Reason = PaletteRankedResult::Reason;
constexpr double day = 86'400;

class PaletteRanking : public ::testing::Test {
protected:
    const Date now{1'773'154'800}; // 10 March 2026, 15:00 UTC
    // The second value is the half-life in days and the third scales a keyword score, as the
    // expected 0.5 at 21 days and the 0.6 factor below show.
    const PaletteRanker palette{0.25, 21, 0.6};

    Date daysAgo(double days) const { return Date{now.secondsSince1970 - days * day}; }

    static std::vector<std::string> ids(const std::vector<PaletteRankedResult>& results) {
        std::vector<std::string> out;
        for (const auto& result : results) {
            out.push_back(result.id);
        }
        return out;
    }
};

// Recency halves with each half-life of age: 42 days over a half-life of 21 is two halvings, 0.25.
// A missing date gives 0, and a future date is held at age zero, since a negative age would
// otherwise score above 1.
TEST_F(PaletteRanking, RecencyFactor) {
    const struct {
        const char* name;
        std::optional<Date> date;
        double factor;
    } cases[] = {
        {"no date", std::nullopt, 0},
        {"now", now, 1},
        {"the future counts as now", Date{now.secondsSince1970 + 5 * day}, 1},
        {"one half-life", daysAgo(21), 0.5},
        {"two half-lives", daysAgo(42), 0.25},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_DOUBLE_EQ(palette.recency(item.date, now), item.factor);
    }
    // Both dates are now, the input that scores 1 with a positive half-life, so a 0 here can come
    // only from the half-life being refused.
    EXPECT_EQ((PaletteRanker{0.25, 0, 0.6}).recency(now, now), 0) << "a half-life of 0 switches recency off";
    EXPECT_EQ((PaletteRanker{0.25, -1, 0.6}).recency(now, now), 0);
}

TEST_F(PaletteRanking, EmptyTextListsEverythingByRecency) {
    const std::vector<PaletteCandidate> candidates = {
        {"old", "Planning", std::nullopt, daysAgo(21)},
        {"command", "Open settings"},
        {"today", "Standup", std::nullopt, now},
    };
    // Text of spaces alone counts as empty, so nothing is matched and the score is the bare
    // recency: 1 for today, 0.5 at 21 days and 0 without a date.
    const auto results = palette.rank(candidates, PaletteQuery::plain("  "), now);
    EXPECT_EQ(ids(results), (std::vector<std::string>{"today", "old", "command"}));
    EXPECT_DOUBLE_EQ(results[0].score, 1);
    EXPECT_DOUBLE_EQ(results[1].score, 0.5);
    EXPECT_EQ(results[2].score, 0);
    for (const auto& result : results) {
        EXPECT_EQ(result.reason, Reason::recent);
        EXPECT_TRUE(result.titleRanges.empty());
    }

    // With recency off every score is 0 and only the tie-breakers order the list. The longest
    // title comes first because its date is newer, and the one-letter title comes last because a
    // missing date is weighed before length.
    const PaletteRanker noRecency{0.25, 0, 0.6};
    const std::vector<PaletteCandidate> ties = {
        {"b", "Sync", std::nullopt, daysAgo(1)},
        {"a", "Sync", std::nullopt, daysAgo(1)},
        {"c", "Weekly sync", std::nullopt, daysAgo(1)},
        {"newer", "A much longer title", std::nullopt, daysAgo(0.5)},
        {"undated", "S"},
    };
    EXPECT_EQ(ids(noRecency.rank(ties, PaletteQuery::plain(""), now)),
              (std::vector<std::string>{"newer", "a", "b", "c", "undated"}))
        << "equal scores: newer date, then shorter title, then smaller id; no date last";
}

TEST_F(PaletteRanking, TitleBeforeKeywords) {
    const PaletteRanker flat{0, 21, 0.6};
    const std::vector<PaletteCandidate> candidates = {
        {"both", "Budget review", std::string("budget finance"), std::nullopt},
        {"keywords", "Quarterly planning", std::string("budget"), std::nullopt},
        {"none", "Standup", std::string(""), std::nullopt},
    };
    // A title hit is scored from the title even when the keywords match too, so "both" gets no sum
    // of the two. "keywords" has 0.6 of its match score and no ranges, as the ranges mark letters
    // of the title.
    const auto results = flat.rank(candidates, PaletteQuery::plain("budget"), now);
    ASSERT_EQ(ids(results), (std::vector<std::string>{"both", "keywords"}));
    const double titleScore = FuzzyMatcher::match(std::string("budget"), std::string("Budget review"))->normalizedScore(6);
    const double keywordScore = FuzzyMatcher::match(std::string("budget"), std::string("budget"))->normalizedScore(6);
    EXPECT_DOUBLE_EQ(results[0].score, titleScore);
    EXPECT_EQ(results[0].titleRanges, (std::vector<FuzzyRange>{{0, 6}}));
    EXPECT_DOUBLE_EQ(results[1].score, 0.6 * keywordScore);
    EXPECT_TRUE(results[1].titleRanges.empty());
    EXPECT_FALSE(candidates[2].keywords) << "an empty keyword string is no keywords";
    EXPECT_TRUE(PaletteCandidate("x", "X", std::string(" ")).keywords) << "spaces are still keywords";
}

// A candidate can enter by its date or by the text as typed, and date hits are placed first. Here
// "inside" falls on 9 March, "title-says-it" is 30 days old but matches raw, and "at-end" is left
// out because the range excludes its end.
TEST_F(PaletteRanking, DateRangeResultsComeFirstThenTheWholeText) {
    const PaletteDateRange yesterday{daysAgo(1.625), daysAgo(0.625)}; // 9 March, UTC
    PaletteQuery query;
    query.raw = "yesterday";
    query.text = "";
    query.dateRange = yesterday;
    query.granularity = PaletteQuery::Granularity::day;
    query.datePhrase = "yesterday";
    const std::vector<PaletteCandidate> candidates = {
        {"inside", "Design review", std::nullopt, daysAgo(1)},
        {"at-end", "Standup", std::nullopt, yesterday.end},
        {"title-says-it", "What happened yesterday", std::nullopt, daysAgo(30)},
        {"unrelated", "Budget", std::nullopt, daysAgo(3)},
    };
    const auto results = palette.rank(candidates, query, now);
    ASSERT_EQ(ids(results), (std::vector<std::string>{"inside", "title-says-it"}));
    EXPECT_EQ(results[0].reason, Reason::date);
    // One day of age gives a recency of about 0.968 with a half-life of 21, so the score is about
    // 3.218.
    EXPECT_DOUBLE_EQ(results[0].score, palette.recency(daysAgo(1), now) + 2.25);
    EXPECT_EQ(results[1].reason, Reason::text);
    EXPECT_FALSE(results[1].titleRanges.empty());

    // Text that a candidate inside the range misses can still find it through
    // the whole typed text.
    query.raw = "review yesterday";
    query.text = "standup";
    const auto second = palette.rank({{"inside", "Review of yesterday", std::nullopt, daysAgo(1)}}, query, now);
    ASSERT_EQ(second.size(), 1U);
    EXPECT_EQ(second[0].reason, Reason::text);
}

TEST_F(PaletteRanking, Limits) {
    const std::vector<PaletteCandidate> candidates = {
        {"a", "Alpha", std::nullopt, now}, {"b", "Beta", std::nullopt, daysAgo(1)}, {"c", "Gamma"}};
    // A limit above the number of matches returns them all, while a limit of 0 means no results
    // rather than no limit.
    EXPECT_EQ(palette.rank(candidates, PaletteQuery::plain(""), now, 10).size(), 3U);
    EXPECT_EQ(ids(palette.rank(candidates, PaletteQuery::plain(""), now, 2)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(palette.rank(candidates, PaletteQuery::plain(""), now, 0).empty());
    EXPECT_TRUE(palette.rank({}, PaletteQuery::plain("x"), now).empty());
}

// A ranking whose stop was requested ends with nothing, whatever matched.
TEST_F(PaletteRanking, AStoppedRankingAnswersNothing) {
    const std::vector<PaletteCandidate> candidates = {{"a", "Alpha", std::nullopt, now}, {"b", "Alphabet"}};
    std::stop_source stop;
    // The token is live but not yet stopped, so both titles come back. Once its source is stopped
    // it stays stopped, and both the text query and the empty query must then give up.
    EXPECT_EQ(palette.rank(candidates, PaletteQuery::plain("alp"), now, std::nullopt, stop.get_token()).size(), 2U);
    stop.request_stop();
    EXPECT_TRUE(palette.rank(candidates, PaletteQuery::plain("alp"), now, std::nullopt, stop.get_token()).empty());
    EXPECT_TRUE(palette.rank(candidates, PaletteQuery::plain(""), now, std::nullopt, stop.get_token()).empty());
}

// Titles with shared words, ties in score and date, keywords, folded
// letters and an id given twice: what typing in a large library meets.
std::vector<PaletteCandidate> typingLibrary(Date now) {
    const std::vector<std::string> topics{"Budget", "Design", "Orçamento", "Release", "Weekly", "Hiring"};
    const std::vector<std::string> kinds{"review", "sync", "interview", "reunião", "retro"};
    std::vector<PaletteCandidate> candidates;
    for (std::size_t index = 0; index < 60; ++index) {
        // The topic changes at each step and the kind after six, so index 13 is "Design
        // interview". That makes 30 distinct titles, and index 30 starts the same run again.
        const std::string title = topics[index % topics.size()] + " " + kinds[index / topics.size() % kinds.size()];
        const std::optional<std::string> keywords =
            index % 7 == 0 ? std::optional<std::string>("revenue planning") : std::nullopt;
        // Every fourth pair shares a date, so that only title and id part them.
        const Date date{now.secondsSince1970 - static_cast<double>(index / 2 * 2) * 3600};
        candidates.emplace_back("m" + std::to_string(index), title, keywords, date);
    }
    candidates.emplace_back("twice", "Weekly review", std::nullopt, now);
    candidates.emplace_back("twice", "Weekly review", std::nullopt, now);
    candidates.emplace_back("undated", "Review the release");
    return candidates;
}

// A memo only skips candidates that cannot match: along typing, backspace,
// a fresh word and case or accent changes, every answer is the one a scan
// of every candidate gives, with or without a limit.
TEST_F(PaletteRanking, TheMemoNarrowsTypingWithoutChangingTheAnswer) {
    const std::vector<PaletteCandidate> candidates = typingLibrary(now);
    // One memo serves the whole sequence, so an answer may rest on what earlier queries left in
    // it. Narrowing works because a candidate that fails "re" cannot match "rev", which only asks
    // for more.
    PaletteMatchMemo memo;
    const std::vector<std::string> typed{"r", "re", "rev", "revi", "review", "revie", "rev", "re view",
                                         "REVIEW", "x", "xy", "", "or", "orc", "orça", "orçamento r",
                                         "w", "we", "wee", "weekly r", "weekly re", "weekly", "rvn", "rvnp"};
    for (const std::string& text : typed) {
        for (const std::optional<std::size_t> limit : {std::optional<std::size_t>(), std::optional<std::size_t>(5)}) {
            SCOPED_TRACE(text + (limit ? " (limit 5)" : ""));
            const auto plain = palette.rank(candidates, PaletteQuery::plain(text), now, limit);
            const auto memoised = palette.rank(candidates, PaletteQuery::plain(text), now, limit, {}, &memo);
            EXPECT_EQ(memoised, plain);
        }
    }
}

TEST_F(PaletteRanking, TheMemoKeepsWhatEachQueryMatchedForOneList) {
    const std::vector<PaletteCandidate> candidates = typingLibrary(now);
    PaletteMatchMemo memo;
    const FuzzyQuery rev("rev");
    const FuzzyQuery review("review");
    EXPECT_EQ(memo.narrowing(candidates, review.units), nullptr) << "nothing remembered yet";

    // The limit cuts the answer to three, but the memo must hold the full match list, or a later
    // "review" would lose candidates.
    palette.rank(candidates, PaletteQuery::plain("rev"), now, 3, {}, &memo);
    std::vector<std::uint32_t> matching;
    for (std::uint32_t index = 0; index < candidates.size(); ++index) {
        if (FuzzyMatcher::match(rev, candidates[index].title) ||
            (candidates[index].keywords && FuzzyMatcher::match(rev, *candidates[index].keywords))) {
            matching.push_back(index);
        }
    }
    // Were all candidates to match, the comparison below could not tell a narrowed list from the
    // full one.
    ASSERT_LT(matching.size(), candidates.size());
    const std::vector<std::uint32_t>* narrowed = memo.narrowing(candidates, review.units);
    ASSERT_NE(narrowed, nullptr);
    EXPECT_EQ(*narrowed, matching) << "every match, not only the three answered";
    // "Design retro" matches "re" but not "rev", so the list kept for "rev" would miss it.
    EXPECT_EQ(memo.narrowing(candidates, FuzzyQuery("re").units), nullptr) << "a shorter query is not narrowed";

    // A stopped ranking teaches nothing.
    std::stop_source stop;
    stop.request_stop();
    palette.rank(candidates, PaletteQuery::plain("revi"), now, std::nullopt, stop.get_token(), &memo);
    // Comparing addresses shows that the entry for "rev" still answers. A partial list stored
    // under "revi" would hide candidates the stopped scan had not reached.
    EXPECT_EQ(memo.narrowing(candidates, review.units), narrowed);

    // Another list (another length here) starts afresh.
    std::vector<PaletteCandidate> more = candidates;
    more.emplace_back("new", "Reverb check");
    EXPECT_EQ(memo.narrowing(more, review.units), nullptr);
    EXPECT_EQ(palette.rank(more, PaletteQuery::plain("rev"), now, std::nullopt, {}, &memo),
              palette.rank(more, PaletteQuery::plain("rev"), now));

    // Only the last queries are kept.
    for (std::size_t index = 0; index < PaletteMatchMemo::capacity; ++index) {
        // Each run of z is a different query and takes a place even though it matches nothing, so
        // as many of them as the capacity push "rev" out.
        palette.rank(more, PaletteQuery::plain(std::string(index + 1, 'z')), now, std::nullopt, {}, &memo);
    }
    EXPECT_EQ(memo.narrowing(more, review.units), nullptr) << "\"rev\" was the oldest and gave way";
}

// With a limit only the best are sorted; they are the first of the whole
// order, ties included.
TEST_F(PaletteRanking, ALimitKeepsTheHeadOfTheWholeOrder) {
    const std::vector<PaletteCandidate> candidates = typingLibrary(now);
    for (const std::string text : {"", "e", "review"}) {
        const auto all = palette.rank(candidates, PaletteQuery::plain(text), now);
        for (const std::size_t limit : {1, 2, 5, 17}) {
            SCOPED_TRACE(text + " limit " + std::to_string(limit));
            // For empty text the first four results share the score 1, the date and a title length
            // of 13, so only their ids m0, m1, twice and twice order them, and limits of 1 and 2
            // cut through that tie. The min keeps the iterator in bounds when fewer candidates
            // match than the limit allows.
            const std::vector<PaletteRankedResult> head(all.begin(),
                                                        all.begin() + static_cast<std::ptrdiff_t>(std::min(limit, all.size())));
            EXPECT_EQ(palette.rank(candidates, PaletteQuery::plain(text), now, limit), head);
        }
    }
}

} // namespace
} // namespace mirvak
