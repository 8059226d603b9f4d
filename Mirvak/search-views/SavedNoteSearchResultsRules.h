#pragma once

#include "Mirvak/search/SavedNoteSearchHit.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The texts and choices of the saved-note results panel, as plain
// functions tested without a display.
struct SavedNoteSearchResultsRules {
    SavedNoteSearchResultsRules() = delete;

    enum class Body {
        nothing,   // no hits, no problems, a search runs
        noMatches, // no hits, no problems, nothing runs
        list,      // the scrolling list of hits and problems
    };

    static constexpr std::string_view identifier = "saved-note-search-results";
    static constexpr std::string_view searching = "Searching saved notes…";
    static constexpr std::string_view noMatches = "No saved notes match.";
    static constexpr std::string_view listName = "Saved note matches";
    static constexpr std::string_view rowHint = "Opens this saved note in the meeting without starting playback.";
    // The list scrolls beyond this height instead of growing the panel.
    static constexpr int listHeightCap = 180;

    // "Saved notes (3)".
    static std::string header(std::size_t hits);
    static Body body(const SavedNoteSearchResults& results, bool isSearching);
    // Every problem, one a line; none without problems.
    static std::optional<std::string> problemText(const SavedNoteSearchResults& results);
    // "Showing the first 200 matches. Refine your search to see more."
    // while the hits were cut; none otherwise.
    static std::optional<std::string> footer(const SavedNoteSearchResults& results);

    // A row's third line: "1:05 · Budget", the note's time and its title
    // (or "Moment at 1:05").
    static std::string caption(const SavedNoteSearchHit& hit);
    // What a screen reader says of a row: "Planning, Budget, at 1:05. …".
    static std::string accessibleLabel(const SavedNoteSearchHit& hit);
};

} // namespace mirvak
