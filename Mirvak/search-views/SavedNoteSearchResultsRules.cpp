/*
 * Turns the outcome of a saved-note search into the panel's texts and its choice of body, using
 * only the arguments. An empty optional means there is nothing to say, and the view then hides the
 * label.
 */
#include "Mirvak/search-views/SavedNoteSearchResultsRules.h"

namespace mirvak {

std::string SavedNoteSearchResultsRules::header(std::size_t hits) {
    return "Saved notes (" + std::to_string(hits) + ")";
}

SavedNoteSearchResultsRules::Body SavedNoteSearchResultsRules::body(const SavedNoteSearchResults& results,
                                                                    bool isSearching) {
    // Problems alone also call for the list, because they are shown inside it: no hits and one
    // problem give list, even while a search runs.
    if (!results.hits.empty() || !results.problems.empty()) {
        return Body::list;
    }
    return isSearching ? Body::nothing : Body::noMatches;
}

std::optional<std::string> SavedNoteSearchResultsRules::problemText(const SavedNoteSearchResults& results) {
    if (results.problems.empty()) {
        return std::nullopt;
    }
    std::string text;
    for (const std::string& problem : results.problems) {
        if (!text.empty()) {
            text += '\n';
        }
        text += problem;
    }
    return text;
}

std::optional<std::string> SavedNoteSearchResultsRules::footer(const SavedNoteSearchResults& results) {
    if (!results.isTruncated) {
        return std::nullopt;
    }
    // The number is that of the hits kept, not of all the matches there may be.
    return "Showing the first " + std::to_string(results.hits.size()) + " matches. Refine your search to see more.";
}

std::string SavedNoteSearchResultsRules::caption(const SavedNoteSearchHit& hit) {
    return hit.marker.timestamp() + " · " + hit.marker.displayTitle();
}

std::string SavedNoteSearchResultsRules::accessibleLabel(const SavedNoteSearchHit& hit) {
    return hit.meetingTitle + ", " + hit.marker.displayTitle() + ", at " + hit.marker.timestamp() + ". " + hit.snippet;
}

} // namespace mirvak
