/*
 * Turns index states, scores and search inputs into the choices and texts that the meaning-search
 * views display, without widgets or state of its own. The overloads of searchKey() and matches()
 * funnel into one pair of templates, keyOf() and isKeyOf(), which must agree on what makes up a
 * key; otherwise searches would restart needlessly or miss a change. body() chooses the case that
 * emptyState() then puts into words. The relevance texts all go through relevanceLevel(), so the
 * tooltip and the accessible label cannot disagree about a score.
 */
#include "Mirvak/search-views/SemanticSearchViewRules.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

// Only a count of exactly 1 takes the singular, so 0 gives "0 passages".
std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace

namespace {

// These two overloads let the templates below read rows held by value and shared rows alike. A
// shared row is dereferenced unchecked, so a scope must not contain null entries.
const ArchiveEntry& row(const ArchiveEntry& entry) { return entry; }
const ArchiveEntry& row(const SharedArchiveEntry& entry) { return *entry; }

// Copies just the ids, in scope order, so the key neither keeps the entries alive nor changes when
// they do.
template <class Rows>
SemanticSearchViewRules::SearchKey keyOf(const std::string& query, const Rows& scope, std::int64_t generation) {
    SemanticSearchViewRules::SearchKey key{query, {}, generation};
    key.scope.reserve(scope.size());
    for (const auto& entry : scope) {
        key.scope.push_back(row(entry).id());
    }
    return key;
}

// Must stay in step with keyOf(): a field added to the key has to be compared here too. Rows b, a
// against a stored a, b fail at index 0.
template <class Rows>
bool isKeyOf(const SemanticSearchViewRules::SearchKey& key, const std::string& query, const Rows& scope,
             std::int64_t generation) {
    // The equal sizes established here are what keep key.scope[index] within bounds in the loop
    // below.
    if (generation != key.generation || query != key.query || scope.size() != key.scope.size()) {
        return false;
    }
    for (std::size_t index = 0; index < scope.size(); ++index) {
        if (row(scope[index]).id() != key.scope[index]) {
            return false;
        }
    }
    return true;
}

} // namespace

SemanticSearchViewRules::SearchKey SemanticSearchViewRules::searchKey(const std::string& query,
                                                                      const std::vector<ArchiveEntry>& scope,
                                                                      std::int64_t generation) {
    return keyOf(query, scope, generation);
}

SemanticSearchViewRules::SearchKey SemanticSearchViewRules::searchKey(const std::string& query,
                                                                      const SharedArchiveEntries& scope,
                                                                      std::int64_t generation) {
    return keyOf(query, scope, generation);
}

bool SemanticSearchViewRules::SearchKey::matches(const std::string& query, const std::vector<ArchiveEntry>& scope,
                                                 std::int64_t generation) const {
    return isKeyOf(*this, query, scope, generation);
}

bool SemanticSearchViewRules::SearchKey::matches(const std::string& query, const SharedArchiveEntries& scope,
                                                 std::int64_t generation) const {
    return isKeyOf(*this, query, scope, generation);
}

std::vector<SemanticLanguage> SemanticSearchViewRules::missingLanguages(const std::vector<SemanticLanguage>& available) {
    std::vector<SemanticLanguage> missing;
    // Walking the full list fixes the order of the result, whatever the order of the available
    // languages or any duplicates among them.
    for (SemanticLanguage language : allSemanticLanguages) {
        if (std::find(available.begin(), available.end(), language) == available.end()) {
            missing.push_back(language);
        }
    }
    return missing;
}

std::string SemanticSearchViewRules::missingLanguagesText(const std::vector<SemanticLanguage>& missing) {
    if (missing.empty()) {
        return {};
    }
    std::string names;
    for (SemanticLanguage language : missing) {
        if (!names.empty()) {
            names += " and ";
        }
        names += displayName(language);
    }
    return names + " is not available on this computer.";
}

SemanticSearchViewRules::StatusIndicator SemanticSearchViewRules::statusIndicator(const SemanticIndexState& state) {
    using Kind = SemanticIndexState::Kind;
    switch (state.kind) {
    case Kind::idle:
        return StatusIndicator::spinner;
    case Kind::preparing:
        return StatusIndicator::progress;
    case Kind::ready:
        return StatusIndicator::sparkle;
    case Kind::failed:
    case Kind::unavailable:
        return StatusIndicator::warning;
    }
    // Every named kind returns above; this covers a value outside the enumeration.
    return StatusIndicator::spinner;
}

// While preparing, 3 completed of 12 reads "Preparing semantic index… 3/12 meetings". A failure
// appends the state's own message unchanged.
std::string SemanticSearchViewRules::statusText(const SemanticIndexState& state) {
    using Kind = SemanticIndexState::Kind;
    switch (state.kind) {
    case Kind::idle:
        return "Preparing semantic index…";
    case Kind::preparing:
        // The word stays plural whatever the count.
        return "Preparing semantic index… " + std::to_string(state.completed) + "/" + std::to_string(state.total) +
               " meetings";
    case Kind::ready:
        if (state.indexedMeetings == 0) {
            return "Meaning search is ready. No transcribed meetings yet.";
        }
        // The two nouns are inflected separately: 5 passages in 1 meeting reads "covers 5 passages
        // in 1 transcribed meeting."
        return "Meaning search covers " + plural(state.passages, "passage", "passages") + " in " +
               std::to_string(state.indexedMeetings) + " transcribed " +
               (state.indexedMeetings == 1 ? "meeting" : "meetings") + ".";
    case Kind::failed:
        return "The semantic index could not be prepared: " + state.message;
    case Kind::unavailable:
        return "Meaning search is unavailable: this computer has no on-device English or Portuguese sentence model.";
    }
    return {};
}

// Before the total is known, 0 of 0 becomes {0, 1}, an empty bar instead of a range without
// length. The completed count is passed on unclamped.
std::pair<std::int64_t, std::int64_t> SemanticSearchViewRules::progressValue(const SemanticIndexState& state) {
    return {state.completed, std::max<std::int64_t>(state.total, 1)};
}

std::string SemanticSearchViewRules::headerText(std::int64_t resultCount) {
    return "Passages by meaning (" + std::to_string(resultCount) + ")";
}

// The order of the checks is the rule: an unavailable index or a ready one without meetings wins
// even over groups that are still present.
SemanticSearchViewRules::Body SemanticSearchViewRules::body(const SemanticIndexState& state, bool hasGroups,
                                                            bool hasSearchedQuery, bool isSearching) {
    using Kind = SemanticIndexState::Kind;
    if (state.kind == Kind::unavailable) {
        return Body::unavailable;
    }
    // Zero meetings count as "no transcripts" only once the index is ready; while it is preparing,
    // the number may still rise.
    if (state.kind == Kind::ready && state.indexedMeetings == 0) {
        return Body::noTranscripts;
    }
    // Checked before isSearching matters, so passages already found stay on screen while a new
    // search runs.
    if (hasGroups) {
        return Body::groups;
    }
    // Both conditions are needed: "no passages" must not appear before a first query has been
    // searched, nor while an answer is still pending.
    if (hasSearchedQuery && !isSearching) {
        return Body::noPassages;
    }
    return Body::nothing;
}

SemanticSearchViewRules::EmptyState SemanticSearchViewRules::emptyState(Body body, const SemanticIndexState& state) {
    using Kind = SemanticIndexState::Kind;
    switch (body) {
    case Body::unavailable:
        return {"exclamationmark.magnifyingglass", "Search by meaning is unavailable",
                "This computer has no on-device English or Portuguese sentence model. Exact search still finds the "
                "words you type.",
                true};
    case Body::noTranscripts:
        return {"text.bubble", "No transcripts to search yet",
                "Search by meaning uses meeting transcripts. Turn on “Transcribe finished recordings automatically” in "
                "Settings › Processing, or transcribe a meeting from its review.",
                false};
    case Body::noPassages: {
        // Only in these two states may waiting help. A failed index gets the other wording, as a
        // ready one does.
        const bool growing = state.kind == Kind::preparing || state.kind == Kind::idle;
        return {"magnifyingglass", "No passages about this",
                growing ? "Some meetings are still being indexed. Try again in a moment, describe it another way, or "
                          "switch to Exact."
                        : "Try describing it another way, widen the filters, or switch to Exact.",
                false};
    }
    // These bodies have no empty state, so the caller receives blank texts and no offer of exact
    // search.
    case Body::groups:
    case Body::nothing:
        break;
    }
    return {};
}

// The thresholds are inclusive: 0.4 gives 3, 0.39 and 0.25 give 2, 0.1 and negative scores give 1.
int SemanticSearchViewRules::relevanceLevel(float score) {
    if (std::isnan(score)) {
        return 1;
    }
    if (score >= 0.4f) {
        return 3;
    }
    if (score >= 0.25f) {
        return 2;
    }
    return 1;
}

// Any level other than 3 or 2, even one out of range, reads as "low".
std::string_view SemanticSearchViewRules::relevanceWord(int level) {
    switch (level) {
    case 3:
        return "high";
    case 2:
        return "medium";
    default:
        return "low";
    }
}

std::string SemanticSearchViewRules::relevanceTooltip(float score) {
    std::string word(relevanceWord(relevanceLevel(score)));
    // Plain ASCII arithmetic, valid because relevanceWord() returns non-empty lower-case words:
    // 'm' is 109, and 109 - 97 + 65 is 77, 'M'.
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word + " relevance";
}

std::string SemanticSearchViewRules::offsetText(double start) { return playbackTimestamp(start, false); }

// Title "Planning", start 75 and score 0.3 give "Planning, at 1:15, medium relevance. " followed
// by the snippet.
std::string SemanticSearchViewRules::passageAccessibleLabel(const std::string& groupTitle,
                                                            const SemanticSearchResult& result) {
    return groupTitle + ", at " + offsetText(result.start) + ", " +
           std::string(relevanceWord(relevanceLevel(result.score))) + " relevance. " + result.snippet;
}

// The pattern is a skeleton: it names the wanted fields, not their order, and "j" asks for the
// locale's preferred 12- or 24-hour form. An empty zone is resolved here, while an empty locale is
// left to the formatter.
std::string SemanticSearchViewRules::startText(Date startedAt, const std::string& locale, const std::string& zoneID) {
    return SkeletonDateFormatter::forThread(locale, zoneID.empty() ? ZonedCalendar::currentZoneID() : zoneID)
        .format("yMMMdjmm", startedAt);
}

} // namespace mirvak
