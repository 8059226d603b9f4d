#pragma once

#include "MirvakCore/search/FuzzyQuery.h"
#include "MirvakCore/search/FuzzyText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Half-open range of character offsets into a FuzzyText's original.
struct FuzzyRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;
    friend bool operator==(const FuzzyRange&, const FuzzyRange&) = default;
};

// A scored fuzzy match: the alignment score (may be negative) and the
// matched characters, ascending, disjoint, adjacent characters merged.
struct FuzzyMatch {
    std::int64_t score = 0;
    std::vector<FuzzyRange> ranges;

    // score / (41 + 35 × (queryLength − 1)), clamped to 0…1; 0 for a
    // query length below 1. Pass the query's unit count.
    double normalizedScore(std::int64_t queryLength) const;

    friend bool operator==(const FuzzyMatch&, const FuzzyMatch&) = default;
};

// Whether a query occurs in a text as an ordered subsequence of folded
// units, and how well. Each matched unit scores 16 plus the boundary bonus
// of its position; a run of consecutive units adds 12 per step; a gap costs
// 3 plus 1 per further skipped unit; the first unit in the text's first
// character adds 15; units skipped before the first match cost 1 each, at
// most 8. The best alignment over all alignments is found by dynamic
// programming restricted to each query unit's feasible window (between its
// earliest and latest greedy positions), which is exact.
//
// Ties: the alignment whose last unit lies furthest left wins; along it a
// consecutive step beats an equally scored gap, and among equal gap
// origins the leftmost wins. Stateless; safe from any thread.
namespace FuzzyMatcher {

inline constexpr int matchScore = 16;
inline constexpr int consecutiveBonus = 12;
inline constexpr int wordStartBonus = 10;
inline constexpr int camelCaseBonus = 7;
inline constexpr int prefixBonus = 15;
inline constexpr int gapOpenPenalty = -3;
inline constexpr int gapExtendPenalty = -1;
inline constexpr int leadingGapPenalty = -1;
inline constexpr int maximumLeadingGapPenalty = -8;

// An empty query matches every text with score 0 and no ranges.
std::optional<FuzzyMatch> match(const FuzzyQuery& query, const FuzzyText& text);
std::optional<FuzzyMatch> match(const std::string& query, const std::string& text);

} // namespace FuzzyMatcher

} // namespace mirvak
