#include "MirvakCore/search/PaletteRanker.h"

#include <algorithm>
#include <cmath>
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

double PaletteRanker::recency(std::optional<Date> date, Date now) const {
    if (!date || !(recencyHalfLifeDays > 0)) {
        return 0;
    }
    const double days = std::max((now.secondsSince1970 - date->secondsSince1970) / 86'400.0, 0.0);
    return std::exp2(-days / recencyHalfLifeDays);
}

std::vector<PaletteRankedResult> PaletteRanker::rank(const std::vector<PaletteCandidate>& candidates,
                                                     const PaletteQuery& query, Date now,
                                                     std::optional<std::size_t> limit, std::stop_token stop) const {
    const auto scoreAll = [&](const std::vector<const PaletteCandidate*>& list, const FuzzyQuery& fuzzy, Reason reason,
                              std::vector<Scored>& into) {
        if (fuzzy.isEmpty()) {
            return;
        }
        const std::int64_t n = fuzzy.count();
        for (const PaletteCandidate* candidate : list) {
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
        } else {
            scoreAll(all, fuzzy, Reason::text, results);
        }
    } else {
        std::vector<const PaletteCandidate*> inRange;
        for (const PaletteCandidate* candidate : all) {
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
            result.score += 2 + recencyWeight;
            dated.insert(result.candidate->id);
        }
        std::vector<const PaletteCandidate*> rest;
        for (const PaletteCandidate* candidate : all) {
            if (dated.count(candidate->id) == 0) {
                rest.push_back(candidate);
            }
        }
        scoreAll(rest, FuzzyQuery(query.raw), Reason::text, results);
    }

    const auto sortKey = [](const Scored& s) {
        const double date = s.candidate->date ? s.candidate->date->secondsSince1970 : -std::numeric_limits<double>::infinity();
        return std::make_tuple(-s.score, -date, s.candidate->title.characterCount);
    };
    std::stable_sort(results.begin(), results.end(), [&](const Scored& a, const Scored& b) {
        const auto ka = sortKey(a);
        const auto kb = sortKey(b);
        if (ka != kb) {
            return ka < kb;
        }
        return a.candidate->id < b.candidate->id;
    });
    if (stop.stop_requested()) {
        return {};
    }
    if (limit && *limit < results.size()) {
        results.resize(*limit);
    }

    std::vector<PaletteRankedResult> ranked;
    ranked.reserve(results.size());
    for (auto& result : results) {
        ranked.push_back({result.candidate->id, result.score, std::move(result.ranges), result.reason});
    }
    return ranked;
}

} // namespace mirvak
