#pragma once

#include "Mirvak/archive/ArchiveViewMode.h"
#include "Mirvak/catalog/SharedArchiveEntries.h"
#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/search/SavedNoteSearchHit.h"
#include "MirvakCore/archive/transcripts/TranscriptSearchHit.h"
#include "MirvakCore/search/ArchiveWorkspace.h"
#include "MirvakCore/search/ArchiveWorkspaceFilter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ArchiveTitleSearch;
class ArchiveWorkspaceModel;
class RecorderStore;

// The lists the archive browser shows, derived afresh on every update.
struct ArchiveBrowserLists {
    bool meaningSearchActive = false;
    // What the presentation lists: in exact mode also narrowed by the text.
    // The rows are the recorder's own, shared rather than copied.
    SharedArchiveEntries visibleEntries;
    // The matches of the section's meetings that pass the provider and day
    // filter and the organisation filter; the search text does not narrow
    // which meetings those are.
    std::vector<TranscriptSearchHit> transcriptMatches;
    SavedNoteSearchResults savedNoteMatches;
};

// The archive browser's decisions as plain functions, tested without a
// display.
struct ArchiveBrowserRules {
    enum class Content { meaningResults,
                         collectionEmpty,
                         noResults,
                         noMeetings,
                         presentation };

    static constexpr std::string_view truncationNote =
        "Transcript and note matches are filtered within available search results. Refine your query for more "
        "matches.";
    static constexpr std::string_view missingCollectionProblem =
        "This saved search’s collection no longer exists. Save a new search with an available collection.";

    // With `titles`, the text is looked for through it (the same rows, at
    // typing speed); a browser keeps one across its updates.
    static ArchiveBrowserLists lists(const RecorderStore& store, const ArchiveWorkspace& document,
                                     const ArchiveWorkspaceFilter& filter, bool meaningSearchActive,
                                     ArchiveTitleSearch* titles = nullptr);
    // "1 meeting · Stored on this computer", "0 meetings · …".
    static std::string countLine(std::int64_t count);
    // The provider, the day range and the organisation filter's settings
    // away from their defaults: 0 to 7.
    static int activeFilterCount(bool providerChosen, bool datesEnabled, const ArchiveWorkspaceFilter& filter);
    // "Filters", or "Filters (3)".
    static std::string filtersLabel(int activeCount);
    static bool showsTruncationNote(bool meaningSearchActive, const ArchiveWorkspaceFilter& filter,
                                    std::string_view search);
    static Content content(bool meaningSearchActive, bool visibleEmpty, const ArchiveSection& section,
                           bool sectionEmpty, ArchiveViewMode mode, bool libraryEmpty);
    // "Clear Search and Filters": the text, the provider, the day range
    // switch and the organisation filter; the search mode, the section and
    // the stored days stay.
    static void clearSearchAndFilters(RecorderStore& store, ArchiveWorkspaceModel& workspace);
    // "New Recording" of the empty library: back to the recording screen,
    // nothing while recording.
    static void newRecording(RecorderStore& store);
    // Applies a saved search: its section (unless recording), text, mode,
    // provider, days and organisation filter. A search of a collection
    // that is gone only sets the workspace's problem.
    static void applySavedSearch(RecorderStore& store, ArchiveWorkspaceModel& workspace,
                                 const ArchiveSavedSearch& search);
    // The current search as the save-search sheet keeps it: a new id, no
    // name, the text as typed, the mode, provider, the days only while the
    // range is on, the collection of a collection section, the
    // organisation filter.
    static ArchiveSavedSearch currentSearch(RecorderStore& store, const ArchiveWorkspaceModel& workspace);
};

} // namespace mirvak
