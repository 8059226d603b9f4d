/*
 * Finds the best-scoring way to place a query's units, in order, inside a text. Two greedy scans
 * first bound the columns each unit can occupy and reject texts that do not match. A table with
 * one row per query unit and one column per text unit is then filled row by row, and stored back
 * pointers lead from the best final cell to the matched characters, which rangesOf merges.
 */
#include "MirvakCore/search/FuzzyMatcher.h"

#include <algorithm>
#include <limits>

namespace mirvak {

// A one-letter query at the start of a text scores 16 + 10 + 15 = 41 and gives 1.0. For "ac" in
// "abc" the score is 41 - 3 + 16 = 54, divided by 41 + 35 = 76, about 0.71. Negative scores,
// possible with long gaps, become 0.
double FuzzyMatch::normalizedScore(std::int64_t queryLength) const {
    if (queryLength < 1) {
        return 0;
    }
    const double value = static_cast<double>(score) / static_cast<double>(41 + 35 * (queryLength - 1));
    return std::clamp(value, 0.0, 1.0);
}

namespace FuzzyMatcher {
namespace {

// Marks a cell that no alignment reaches. It lies far below real scores, and match tests for it
// before adding anything.
constexpr std::int64_t noScore = std::numeric_limits<std::int64_t>::min() / 4;

// Expects non-decreasing offsets. Repeats occur when several matched units come from one
// character: 0, 1, 1, 4 gives [0, 2) and [4, 5).
std::vector<FuzzyRange> rangesOf(const std::vector<std::int32_t>& offsets) {
    std::vector<FuzzyRange> ranges;
    for (std::int32_t offset : offsets) {
        if (!ranges.empty() && offset >= ranges.back().lowerBound && offset < ranges.back().upperBound) {
            continue;
        }
        if (!ranges.empty() && offset == ranges.back().upperBound) {
            ++ranges.back().upperBound;
            continue;
        }
        ranges.push_back({offset, offset + 1});
    }
    return ranges;
}

} // namespace

std::optional<FuzzyMatch> match(const FuzzyQuery& query, const FuzzyText& text) {
    const auto& q = query.units;
    const auto& t = text.units;
    const std::size_t m = q.size();
    const std::size_t n = t.size();
    if (m == 0) {
        return FuzzyMatch{};
    }
    if (n < m) {
        return std::nullopt;
    }

    // The palette matches every candidate on every keystroke: the tables
    // live in buffers of the thread, grown as needed and never shrunk, so
    // that a call allocates nothing but its answer.
    thread_local std::vector<std::size_t> first;
    thread_local std::vector<std::size_t> last;
    thread_local std::vector<std::int64_t> score;
    thread_local std::vector<std::int32_t> from;

    // Earliest and latest feasible position of each query unit; the
    // forward scan also rejects non-matches before any table is filled.
    first.resize(std::max(first.size(), m));
    last.resize(std::max(last.size(), m));
    std::size_t position = 0;
    for (std::size_t i = 0; i < m; ++i) {
        while (position < n && t[position] != q[i]) {
            ++position;
        }
        if (position == n) {
            return std::nullopt;
        }
        first[i] = position++;
    }
    std::size_t back = n;
    for (std::size_t i = m; i-- > 0;) {
        // Needs no lower bound, since the forward scan has proved that the whole query fits. For
        // "ab" in "xaabb" the first positions are 1 and 3, the last 2 and 4.
        do {
            --back;
        } while (t[back] != q[i]);
        last[i] = back;
    }

    // Clears what the previous call on this thread left behind; stale cells would look like
    // reachable ones.
    score.assign(m * n, noScore);
    from.assign(m * n, -1);
    const auto cell = [n](std::size_t i, std::size_t j) { return i * n + j; };

    for (std::size_t j = first[0]; j <= last[0]; ++j) {
        if (t[j] != q[0]) {
            continue;
        }
        const std::int64_t leading = std::max<std::int64_t>(leadingGapPenalty * static_cast<std::int64_t>(j),
                                                            maximumLeadingGapPenalty);
        score[cell(0, j)] = matchScore + text.boundaryBonus[j] + (text.characterOffsets[j] == 0 ? prefixBonus : 0) +
                            leading;
    }
    for (std::size_t i = 1; i < m; ++i) {
        bool hasGap = false;
        std::int64_t gap = 0;   // best score of a gap ending here, extension included
        std::size_t origin = 0; // the column that gap starts from
        // Starts before first[i] so that gaps opened in earlier columns are already counted.
        // Extending comes before opening, so a gap pays 3 for its first skipped unit and 1 for
        // each further one.
        for (std::size_t j = first[i - 1] + 1; j <= last[i]; ++j) {
            if (hasGap) {
                gap += gapExtendPenalty;
            }
            if (j >= 2 && score[cell(i - 1, j - 2)] != noScore) {
                const std::int64_t candidate = score[cell(i - 1, j - 2)] + gapOpenPenalty;
                // The strict comparison keeps the leftmost origin on a tie.
                if (!hasGap || candidate > gap) {
                    hasGap = true;
                    gap = candidate;
                    origin = j - 2;
                }
            }
            if (j < first[i] || t[j] != q[i]) {
                continue;
            }
            const std::int64_t previous = score[cell(i - 1, j - 1)];
            std::int64_t taken = 0;
            if (previous != noScore && (!hasGap || previous + consecutiveBonus >= gap)) {
                taken = previous + consecutiveBonus;
                from[cell(i, j)] = static_cast<std::int32_t>(j - 1);
            } else if (hasGap) {
                taken = gap;
                from[cell(i, j)] = static_cast<std::int32_t>(origin);
            } else {
                continue;
            }
            score[cell(i, j)] = taken + matchScore + text.boundaryBonus[j];
        }
    }

    std::optional<std::size_t> end;
    for (std::size_t j = first[m - 1]; j <= last[m - 1]; ++j) {
        const std::int64_t value = score[cell(m - 1, j)];
        if (value != noScore && (!end || value > score[cell(m - 1, *end)])) {
            end = j;
        }
    }
    if (!end) {
        return std::nullopt;
    }

    std::vector<std::int32_t> offsets(m);
    std::size_t column = *end;
    // Walks from the last unit to the first. Row 0 has no predecessor and its `from` is still -1,
    // hence the test on i.
    for (std::size_t i = m; i-- > 0;) {
        offsets[i] = text.characterOffsets[column];
        if (i > 0) {
            column = static_cast<std::size_t>(from[cell(i, column)]);
        }
    }
    return FuzzyMatch{score[cell(m - 1, *end)], rangesOf(offsets)};
}

std::optional<FuzzyMatch> match(const std::string& query, const std::string& text) {
    return match(FuzzyQuery(query), FuzzyText(text));
}

} // namespace FuzzyMatcher

} // namespace mirvak
