/*
 * Scores palette candidates, sorts them and copies the survivors into results, and remembers which
 * candidates earlier text queries matched. rank picks its passes from the query: recency alone
 * without text, fuzzy scores with text, and with a date range one pass inside it and a second over
 * the rest. Until the last step the results only point into the caller's list, so that list must
 * not change during the call. The memo is consulted before a text scan and updated after it,
 * before sorting disturbs the list order.
 */
#include "MirvakCore/search/PaletteRanker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <unordered_set>

namespace mirvak {
namespace {

using Reason = PaletteRankedResult::Reason;

struct Scored {
    const PaletteCandidate* candidate = nullptr;
    double score = 0;
    std::vector<FuzzyRange> ranges;
    Reason reason = Reason::recent;
};

} // namespace

std::string toString(Reason reason) {
    switch (reason) {
    case Reason::recent:
        return "recent";
    case Reason::date:
        return "date";
    case Reason::text:
        return "text";
    }
    return "recent";
}

void PaletteMatchMemo::follow(const std::vector<PaletteCandidate>& candidates) {
    // The list is recognised by address and length alone; its contents are not compared. Stored
    // matches are indexes, so they mean nothing for another list and are dropped.
    if (candidates.data() != list_ || candidates.size() != size_) {
        entries_.clear();
        list_ = candidates.data();
        size_ = candidates.size();
    }
}

const std::vector<std::uint32_t>* PaletteMatchMemo::narrowing(const std::vector<PaletteCandidate>& candidates,
                                                              const std::vector<std::uint32_t>& units) {
    follow(candidates);
    const Entry* best = nullptr;
    for (const Entry& entry : entries_) {
        // The size test comes first because std::equal would otherwise read past the end of units.
        // With "a" and "ab" remembered, typing "abc" picks "ab", the longer prefix and so the
        // smaller set to try.
        if (entry.units.size() <= units.size() && std::equal(entry.units.begin(), entry.units.end(), units.begin()) &&
            (best == nullptr || entry.units.size() > best->units.size())) {
            best = &entry;
        }
    }
    // Points into entries_, so it is valid only until the memo next changes; rank copies what it
    // needs before calling remember.
    return best != nullptr ? &best->matches : nullptr;
}

void PaletteMatchMemo::remember(const std::vector<PaletteCandidate>& candidates, std::vector<std::uint32_t> units,
                                std::vector<std::uint32_t> matches) {
    follow(candidates);
    // Removing an equal entry first lets a repeated query return as the newest, and keeps it from
    // pushing out another entry when the memo is full.
    std::erase_if(entries_, [&](const Entry& entry) { return entry.units == units; });
    if (entries_.size() >= capacity) {
        entries_.erase(entries_.begin());
    }
    entries_.push_back({std::move(units), std::move(matches)});
}

double PaletteRanker::recency(std::optional<Date> date, Date now) const {
    // Written as a negated comparison so that a NaN half-life also switches recency off, along
    // with zero and negative ones.
    if (!date || !(recencyHalfLifeDays > 0)) {
        return 0;
    }
    // Future dates clamp to an age of 0 and so give 1. With a half-life of 7 days, a date 14 days
    // back gives 2^-2, or 0.25.
    const double days = std::max((now.secondsSince1970 - date->secondsSince1970) / 86'400.0, 0.0);
    return std::exp2(-days / recencyHalfLifeDays);
}

std::vector<PaletteRankedResult> PaletteRanker::rank(const std::vector<PaletteCandidate>& candidates,
                                                     const PaletteQuery& query, Date now,
                                                     std::optional<std::size_t> limit, std::stop_token stop,
                                                     PaletteMatchMemo* memo) const {
    const auto scoreAll = [&](const std::vector<const PaletteCandidate*>& list, const FuzzyQuery& fuzzy, Reason reason,
                              std::vector<Scored>& into) {
        if (fuzzy.isEmpty()) {
            return;
        }
        const std::int64_t n = fuzzy.count();
        for (const PaletteCandidate* candidate : list) {
            // Leaves a partial result list behind; the stop checks further down keep it from being
            // remembered or returned.
            if (stop.stop_requested()) {
                return;
            }
            double textScore = 0;
            std::vector<FuzzyRange> ranges;
            if (auto match = FuzzyMatcher::match(fuzzy, candidate->title)) {
                textScore = match->normalizedScore(n);
                ranges = std::move(match->ranges);
            } else if (candidate->keywords) {
                auto keywordMatch = FuzzyMatcher::match(fuzzy, *candidate->keywords);
                if (!keywordMatch) {
                    continue;
                }
                // The ranges of a keyword match are not kept, since they refer to the keywords and
                // the result reports title ranges.
                textScore = keywordWeight * keywordMatch->normalizedScore(n);
            } else {
                continue;
            }
            into.push_back({candidate, textScore + recencyWeight * recency(candidate->date, now), std::move(ranges),
                            reason});
        }
    };
    const auto byRecency = [&](const std::vector<const PaletteCandidate*>& list, Reason reason,
                               std::vector<Scored>& into) {
        for (const PaletteCandidate* candidate : list) {
            // The plain factor is used without recencyWeight, so the order by recency holds even
            // when that weight is 0.
            into.push_back({candidate, recency(candidate->date, now), {}, reason});
        }
    };

    std::vector<const PaletteCandidate*> all;
    all.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        all.push_back(&candidate);
    }

    const FuzzyQuery fuzzy(query.text);
    std::vector<Scored> results;
    if (!query.dateRange) {
        if (fuzzy.isEmpty()) {
            byRecency(all, Reason::recent, results);
        } else if (memo != nullptr) {
            // Candidates come in list order either way, so the ties of the
            // sort below fall as without the memo.
            std::vector<const PaletteCandidate*> tried;
            if (const std::vector<std::uint32_t>* narrowed = memo->narrowing(candidates, fuzzy.units)) {
                tried.reserve(narrowed->size());
                for (const std::uint32_t index : *narrowed) {
                    tried.push_back(&candidates[index]);
                }
            } else {
                tried = all;
            }
            scoreAll(tried, fuzzy, Reason::text, results);
            // A scan cut short knows only some of the matches. Remembering them would hide the
            // other candidates from every query that extends this one.
            if (!stop.stop_requested()) {
                std::vector<std::uint32_t> matches;
                matches.reserve(results.size());
                for (const Scored& result : results) {
                    // Each pointer leads into candidates, so the subtraction yields its index. The
                    // results are still unsorted here, which makes the indexes ascending as
                    // narrowing promises.
                    matches.push_back(static_cast<std::uint32_t>(result.candidate - candidates.data()));
                }
                memo->remember(candidates, fuzzy.units, std::move(matches));
            }
        } else {
            scoreAll(all, fuzzy, Reason::text, results);
        }
    } else {
        std::vector<const PaletteCandidate*> inRange;
        for (const PaletteCandidate* candidate : all) {
            // A candidate without a date cannot be inside the range; it can still appear through
            // the second pass.
            if (candidate->date && query.dateRange->contains(*candidate->date)) {
                inRange.push_back(candidate);
            }
        }
        if (fuzzy.isEmpty()) {
            byRecency(inRange, Reason::date, results);
        } else {
            scoreAll(inRange, fuzzy, Reason::date, results);
        }
        std::unordered_set<std::string> dated;
        for (auto& result : results) {
            // With text scores up to 1 and a recencyWeight of 0.1, a match from the second pass
            // reaches at most 1.1, while the lowest score here is 2.1. The two groups therefore
            // cannot mix in the sort.
            result.score += 2 + recencyWeight;
            dated.insert(result.candidate->id);
        }
        std::vector<const PaletteCandidate*> rest;
        for (const PaletteCandidate* candidate : all) {
            // Only ids that produced a result are left out. A candidate inside the range whose
            // text did not match gets another chance against the whole typed text.
            if (dated.count(candidate->id) == 0) {
                rest.push_back(candidate);
            }
        }
        scoreAll(rest, FuzzyQuery(query.raw), Reason::text, results);
    }

    const auto sortKey = [](const Scored& s) {
        const double date = s.candidate->date ? s.candidate->date->secondsSince1970 : -std::numeric_limits<double>::infinity();
        // Score and date are negated so that an ascending comparison puts high scores and new
        // dates first. A missing date counts as minus infinity, which becomes plus infinity and
        // sorts last.
        return std::make_tuple(-s.score, -date, s.candidate->title.characterCount);
    };
    // Results were collected in list order within each group (dated
    // before the rest), and a candidate's address follows that order, so
    // the address as the last key orders equal results as a stable sort
    // would; with a total order only the first `limit` need sorting.
    const auto before = [&](const Scored& a, const Scored& b) {
        const auto ka = sortKey(a);
        const auto kb = sortKey(b);
        if (ka != kb) {
            return ka < kb;
        }
        if (a.candidate->id != b.candidate->id) {
            return a.candidate->id < b.candidate->id;
        }
        return std::less<>()(a.candidate, b.candidate);
    };
    // Only the kept front is put in order, which saves work on long lists. A limit of 0 makes the
    // front empty and the erase removes everything.
    if (limit && *limit < results.size()) {
        const auto kept = results.begin() + static_cast<std::ptrdiff_t>(*limit);
        std::partial_sort(results.begin(), kept, results.end(), before);
        results.erase(kept, results.end());
    } else {
        std::sort(results.begin(), results.end(), before);
    }
    // Drops whatever an interrupted scan collected, so a caller does not receive a partial
    // ranking.
    if (stop.stop_requested()) {
        return {};
    }

    std::vector<PaletteRankedResult> ranked;
    ranked.reserve(results.size());
    for (auto& result : results) {
        ranked.push_back({result.candidate->id, result.score, std::move(result.ranges), result.reason});
    }
    return ranked;
}

} // namespace mirvak
