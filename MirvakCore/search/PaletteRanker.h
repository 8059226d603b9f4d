#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/search/FuzzyMatcher.h"
#include "MirvakCore/search/PaletteCandidate.h"
#include "MirvakCore/search/PaletteQuery.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

struct PaletteRankedResult {
    enum class Reason { recent, date, text };

    std::string id;
    double score = 0;
    std::vector<FuzzyRange> titleRanges; // empty unless the title matched
    Reason reason = Reason::recent;

    friend bool operator==(const PaletteRankedResult&, const PaletteRankedResult&) = default;
};

std::string toString(PaletteRankedResult::Reason reason);

// What rankings over one list of candidates learnt about the texts typed:
// which candidates each recent text query matched (title or keywords).
// Every candidate that matches a query also matches each prefix of its
// folded units, so a query that extends a remembered one (the next
// keystroke) only tries the candidates that one matched, and a query typed
// again (after a backspace) only its own; the answer stays the one a scan
// of every candidate gives. Keeps the last `capacity` queries.
//
// A memo belongs to one candidate list: a ranking over a list of another
// address or length forgets what it held. Not safe for concurrent use; the
// palette ranks on one serial executor.
class PaletteMatchMemo {
public:
    static constexpr std::size_t capacity = 8;

    // The indexes (ascending) of the candidates that matched the longest
    // remembered prefix of `units`; none when no prefix is remembered.
    const std::vector<std::uint32_t>* narrowing(const std::vector<PaletteCandidate>& candidates,
                                                const std::vector<std::uint32_t>& units);
    void remember(const std::vector<PaletteCandidate>& candidates, std::vector<std::uint32_t> units,
                  std::vector<std::uint32_t> matches);

private:
    void follow(const std::vector<PaletteCandidate>& candidates);

    struct Entry {
        std::vector<std::uint32_t> units;
        std::vector<std::uint32_t> matches;
    };
    const PaletteCandidate* list_ = nullptr;
    std::size_t size_ = 0;
    std::vector<Entry> entries_; // oldest first
};

// Orders palette candidates for an interpreted query, best first.
//
// Text score: the fuzzy match on the title, normalised to 0…1, or
// `keywordWeight` times the keyword match when only the keywords match
// (a title match always wins); plus `recencyWeight` × the recency factor,
// which halves every `recencyHalfLifeDays`. Without text, candidates are
// listed by recency alone. With a date range, the candidates inside it come
// first (2 + `recencyWeight` is added to their scores), then whatever the
// whole typed text, date phrase included, matches among the rest. Ties go
// to the newer date (an absent date is the oldest), then the shorter title,
// then the smaller id. A pure value; safe from any thread.
struct PaletteRanker {
    double recencyWeight = 0;
    double recencyHalfLifeDays = 0;
    double keywordWeight = 0;

    // `limit` must not be negative; 0 gives an empty list. A stop requested
    // on `stop` is seen between candidates and ends the ranking with an
    // empty list; the caller drops it. With `memo`, a text query without a
    // date range tries only the candidates an earlier prefix matched, and
    // is remembered in turn (not when stopped).
    std::vector<PaletteRankedResult> rank(const std::vector<PaletteCandidate>& candidates, const PaletteQuery& query,
                                          Date now, std::optional<std::size_t> limit = std::nullopt,
                                          std::stop_token stop = {}, PaletteMatchMemo* memo = nullptr) const;
    // 1 for a date at or after `now`, halving per half-life before it; 0
    // without a date or with recency switched off (half-life ≤ 0).
    double recency(std::optional<Date> date, Date now) const;
};

} // namespace mirvak
