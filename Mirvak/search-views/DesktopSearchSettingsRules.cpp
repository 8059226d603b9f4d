/*
 * Turns the indexer's state into visibility and enabled flags plus a status line, by plain
 * computation on the arguments.
 */
#include "Mirvak/search-views/DesktopSearchSettingsRules.h"

#include "Mirvak/assistant/LiveInsightsPresentation.h"

namespace mirvak {

std::string DesktopSearchSettingsRules::statusText(bool isIndexing, const DesktopSearchIndexStatus& status, Date now) {
    if (isIndexing) {
        return "Indexing\u2026";
    }
    // Counts other than 1 take the plural, as in "0 meetings indexed"; without a last run the date
    // part is left out.
    std::string text = status.indexedCount == 1 ? std::string("1 meeting indexed")
                                                : std::to_string(status.indexedCount) + " meetings indexed";
    if (status.lastIndexedAt) {
        text += " \u00b7 updated " + LiveInsightsPresentation::relativeDate(*status.lastIndexedAt, now);
    }
    return text;
}

DesktopSearchSettingsRules DesktopSearchSettingsRules::of(bool hasIndexer, bool isEnabled, bool isIndexing,
                                                  const DesktopSearchIndexStatus& status,
                                                  const std::optional<std::string>& problem, Date now) {
    DesktopSearchSettingsRules rules;
    rules.togglesEnabled = hasIndexer;
    rules.noticeShown = !hasIndexer;
    // The setting alone is not enough: a switch left on without an indexer shows the notice and no
    // status. With an indexer but the switch off, both stay hidden.
    const bool active = hasIndexer && isEnabled;
    rules.transcriptToggleEnabled = active;
    rules.statusShown = active;
    rules.spinnerShown = active && isIndexing;
    rules.problemShown = active && problem.has_value();
    rules.rebuildShown = active;
    // During a run the button stays visible but disabled.
    rules.rebuildEnabled = active && !isIndexing;
    if (active) {
        rules.statusLine = statusText(isIndexing, status, now);
    }
    return rules;
}

} // namespace mirvak
