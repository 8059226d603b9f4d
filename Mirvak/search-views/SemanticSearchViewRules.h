#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/SharedArchiveEntries.h"
#include "Mirvak/search/SemanticSearchModel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The decisions of the meaning-search views (mode picker, index status,
// results, meeting sections, relevance meters) as plain functions, so that
// they are tested without a display.
struct SemanticSearchViewRules {
    static constexpr std::string_view pickerTitle = "Search mode";
    static constexpr std::string_view pickerHelp =
        "Exact finds the words you type. Meaning finds transcript passages about the same idea, using on-device "
        "English and Portuguese language models.";
    static constexpr std::string_view searchingText = "Searching by meaning…";
    static constexpr std::string_view passageHint = "Opens the meeting at this passage.";
    static constexpr std::string_view useExactTitle = "Use Exact Search";

    // What stands before the status text.
    enum class StatusIndicator { spinner,
                                 progress,
                                 sparkle,
                                 warning };
    // The body of the results panel: the first case that applies.
    enum class Body { unavailable,
                      noTranscripts,
                      groups,
                      noPassages,
                      nothing };

    struct EmptyState {
        std::string symbol;
        std::string title;
        std::string description;
        bool offersExactSearch = false;
    };

    // What one results run searches: the query as typed, the scope's
    // meeting ids in scope order and the index generation. A changed title
    // of a scope entry is no new key; a reordered scope is.
    struct SearchKey {
        std::string query;
        std::vector<std::string> scope;
        std::int64_t generation = 0;

        bool operator==(const SearchKey&) const = default;
        // Whether this is the key of these inputs, without building it: the
        // check every redraw of the browser makes.
        bool matches(const std::string& query, const std::vector<ArchiveEntry>& scope,
                     std::int64_t generation) const;
        bool matches(const std::string& query, const SharedArchiveEntries& scope, std::int64_t generation) const;
    };

    static SearchKey searchKey(const std::string& query, const std::vector<ArchiveEntry>& scope,
                               std::int64_t generation);
    static SearchKey searchKey(const std::string& query, const SharedArchiveEntries& scope, std::int64_t generation);

    // The languages not among `available`, English then Portuguese.
    static std::vector<SemanticLanguage> missingLanguages(const std::vector<SemanticLanguage>& available);
    // "Portuguese is not available on this computer.", names joined with
    // " and "; empty when nothing is missing.
    static std::string missingLanguagesText(const std::vector<SemanticLanguage>& missing);
    static StatusIndicator statusIndicator(const SemanticIndexState& state);
    static std::string statusText(const SemanticIndexState& state);
    // The determinate indicator's value and total (the total at least 1).
    static std::pair<std::int64_t, std::int64_t> progressValue(const SemanticIndexState& state);

    // "Passages by meaning (3)".
    static std::string headerText(std::int64_t resultCount);
    static Body body(const SemanticIndexState& state, bool hasGroups, bool hasSearchedQuery, bool isSearching);
    // The panel of an empty-state body (unavailable, noTranscripts,
    // noPassages); the description of "No passages about this" follows
    // whether the index may still grow.
    static EmptyState emptyState(Body body, const SemanticIndexState& state);

    // 3 from 0.4 on, 2 from 0.25, else 1 (not a number included); the
    // score compared in single precision.
    static int relevanceLevel(float score);
    // "high", "medium", "low".
    static std::string_view relevanceWord(int level);
    // "High relevance".
    static std::string relevanceTooltip(float score);
    // The passage's start as m:ss, from an hour on h:mm:ss.
    static std::string offsetText(double start);
    // "<title>, at <offset>, <word> relevance. <snippet>".
    static std::string passageAccessibleLabel(const std::string& groupTitle, const SemanticSearchResult& result);
    // The meeting's start with day, abbreviated month, year, hour and
    // minute in the locale's own order (empty locale: the user's), in the
    // zone (empty: the machine's).
    static std::string startText(Date startedAt, const std::string& locale = {}, const std::string& zoneID = {});
};

} // namespace mirvak
