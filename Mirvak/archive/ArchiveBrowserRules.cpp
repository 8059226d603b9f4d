/*
 * Decides what the archive browser shows and carries out its commands, as static functions over
 * the recorder store, the workspace document and the organisation filter. lists() walks the
 * entries and yields the visible rows together with the transcript and note hits of meetings that
 * pass the filters; content() then picks the page from whether those rows are empty. The label
 * functions word the counts, and applySavedSearch() and currentSearch() translate between a saved
 * search and the live settings. No state is kept here between calls: what carries over lives in
 * the store, the workspace or the title search that a caller may pass in.
 */
#include "Mirvak/archive/ArchiveBrowserRules.h"

#include "Mirvak/archive/ArchiveTitleSearch.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/catalog/ArchiveSearchKey.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace mirvak {

ArchiveBrowserLists ArchiveBrowserRules::lists(const RecorderStore& store, const ArchiveWorkspace& document,
                                               const ArchiveWorkspaceFilter& filter, bool meaningSearchActive,
                                               ArchiveTitleSearch* titles) {
    ArchiveBrowserLists lists;
    lists.meaningSearchActive = meaningSearchActive;
    // One walk over the rows, sharing those listed.
    const ArchiveFilter archiveFilter = store.archiveFilter();
    // In meaning mode the text counts as empty, so titles do not narrow the rows: the semantic
    // results take them as their scope.
    const std::string text = meaningSearchActive ? std::string() : text::trimmed(store.search());
    const std::string queryKey = archiveSearchKey(text);
    const std::shared_ptr<const std::vector<ArchiveEntry>>& listing = store.sharedEntries();
    const std::vector<ArchiveEntry>& entries = *listing;
    // The transcript and note matches are kept for the meetings that pass
    // the filters (whether or not their title matches the text). Only the
    // matched meetings are looked up, so a change without a search hashes
    // nothing per row.
    std::unordered_set<std::string_view> matched;
    // The set holds views of the hits' ids, not copies, so the hits must stay in place until the
    // walk is over.
    for (const TranscriptSearchHit& hit : store.searchHits()) {
        matched.insert(hit.meetingID);
    }
    for (const SavedNoteSearchHit& hit : store.savedNoteResults().hits) {
        matched.insert(hit.meetingID);
    }
    // The rows whose title holds the text, when they are looked for through
    // `titles`.
    const std::vector<std::size_t>* titled =
        titles != nullptr && !text.empty() ? &titles->matches(listing, queryKey) : nullptr;
    std::unordered_set<std::string_view> passing;
    // Sized once for the whole library so that the listed rows do not move
    // while the walk grows them.
    lists.visibleEntries.reserve(titled != nullptr ? titled->size() : entries.size());
    // The marks are read in place: a copy of each row's tags per change
    // would cost more than the test itself.
    const MeetingWorkspaceMetadata unmarked;
    // Tests one row against scope and filters. `listed` says whether the text matched its title,
    // and it is looked at last: a meeting whose title lacks the text but whose transcript holds it
    // still enters `passing`, so its hits are shown although its row is not.
    const auto consider = [&](const ArchiveEntry& entry, bool listed) {
        if (!store.inSearchScope(entry, archiveFilter)) {
            return;
        }
        // A meeting without marks in the document is judged by default ones, not left out.
        const auto marks = document.meetings.find(entry.id());
        if (!filter.includes(marks == document.meetings.end() ? unmarked : marks->second, entry.durationSeconds,
                             entry.hasSavedVideo, entry.hasSavedAudio)) {
            return;
        }
        if (!matched.empty() && matched.contains(entry.id())) {
            passing.insert(entry.id());
        }
        if (listed) {
            lists.visibleEntries.emplace_back(listing, &entry);
        }
    };
    // Without a title search, or without text, each row is judged by itself.
    if (titled == nullptr) {
        for (const ArchiveEntry& entry : entries) {
            consider(entry, RecorderStore::matchesSearchText(entry, queryKey, !text.empty()));
        }
    } else if (matched.empty()) {
        // Nothing else to learn from the other rows: only the titled ones
        // are visited.
        for (const std::size_t row : *titled) {
            consider(entries[row], true);
        }
    } else {
        // Walks all rows beside the titled ones, which must be in ascending order without repeats.
        // With titled rows 1 and 3 of four, rows 0 and 2 are considered unlisted and 1 and 3
        // listed. Out of order, `next` would wait for a row already gone by, and the rest would go
        // unlisted.
        auto next = titled->begin();
        for (std::size_t row = 0; row < entries.size(); ++row) {
            const bool listed = next != titled->end() && *next == row;
            next += listed ? 1 : 0;
            consider(entries[row], listed);
        }
    }
    // The hits keep the store's order, and several hits of one passing meeting all stay.
    for (const TranscriptSearchHit& hit : store.searchHits()) {
        if (passing.contains(hit.meetingID)) {
            lists.transcriptMatches.push_back(hit);
        }
    }
    // Copied whole first, so that whatever the results carry besides the hits is kept; then the
    // hits alone are narrowed.
    lists.savedNoteMatches = store.savedNoteResults();
    std::erase_if(lists.savedNoteMatches.hits,
                  [&](const SavedNoteSearchHit& hit) { return !passing.contains(hit.meetingID); });
    return lists;
}

std::string ArchiveBrowserRules::countLine(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " meeting" : " meetings") + " · Stored on this computer";
}

int ArchiveBrowserRules::activeFilterCount(bool providerChosen, bool datesEnabled,
                                           const ArchiveWorkspaceFilter& filter) {
    // A chosen provider, no day range and two organisation settings give 1 + 0 + 2, which
    // filtersLabel() words as "Filters (3)".
    return (providerChosen ? 1 : 0) + (datesEnabled ? 1 : 0) + filter.activeCount();
}

std::string ArchiveBrowserRules::filtersLabel(int activeCount) {
    return activeCount == 0 ? std::string("Filters") : "Filters (" + std::to_string(activeCount) + ")";
}

bool ArchiveBrowserRules::showsTruncationNote(bool meaningSearchActive, const ArchiveWorkspaceFilter& filter,
                                              std::string_view search) {
    // A search of blanks alone is trimmed to nothing and shows no note.
    return !meaningSearchActive && filter.activeCount() >= 1 && !text::trimmed(search).empty();
}

// The order of the tests matters. Meaning results win over any empty page, and an empty collection
// shows its own page even in the calendar. A collection that has meetings, all of them filtered
// out, has sectionEmpty false and falls through to noResults. Apart from that the calendar is
// presented even without rows.
ArchiveBrowserRules::Content ArchiveBrowserRules::content(bool meaningSearchActive, bool visibleEmpty,
                                                          const ArchiveSection& section, bool sectionEmpty,
                                                          ArchiveViewMode mode, bool libraryEmpty) {
    if (meaningSearchActive) {
        return Content::meaningResults;
    }
    if (visibleEmpty && section.kind == ArchiveSection::Kind::collection && sectionEmpty) {
        return Content::collectionEmpty;
    }
    if (visibleEmpty && mode != ArchiveViewMode::calendar) {
        return libraryEmpty ? Content::noMeetings : Content::noResults;
    }
    return Content::presentation;
}

void ArchiveBrowserRules::clearSearchAndFilters(RecorderStore& store, ArchiveWorkspaceModel& workspace) {
    store.setSearch("");
    store.setArchiveProvider(std::nullopt);
    store.setArchiveDatesEnabled(false);
    workspace.setFilter(ArchiveWorkspaceFilter{});
}

void ArchiveBrowserRules::newRecording(RecorderStore& store) {
    // Returns before anything is touched, so the selection and the archive stay as they are.
    if (store.isRecording()) {
        return;
    }
    store.setSelection(std::nullopt);
    store.setArchivePresented(false);
    store.onboarding().dismiss();
}

void ArchiveBrowserRules::applySavedSearch(RecorderStore& store, ArchiveWorkspaceModel& workspace,
                                           const ArchiveSavedSearch& search) {
    ArchiveSection section = ArchiveSection::of(ArchiveSection::Kind::meetings);
    if (search.collectionID) {
        const auto& collections = store.organization().collections.collections;
        // Looked up before the first change, so that a search whose collection is gone leaves the
        // text, mode, provider and filter alone.
        const bool exists = std::any_of(collections.begin(), collections.end(), [&](const MeetingCollection& c) {
            return c.id == *search.collectionID;
        });
        if (!exists) {
            workspace.setProblem(std::string(missingCollectionProblem));
            return;
        }
        section = ArchiveSection::collection(*search.collectionID);
    }
    // While recording the section stays, yet the settings below are still applied, to whichever
    // section is current.
    if (!store.isRecording()) {
        store.setArchiveSection(section);
        store.showArchive();
        store.scheduleSearch(true);
        store.loadOrganization();
    }
    store.setSearch(search.query);
    store.semanticSearch().setMode(search.usesMeaning ? ArchiveSearchMode::meaning : ArchiveSearchMode::exact);
    store.setArchiveProvider(search.provider);
    // The range is switched on when both days are there. With a first day alone that day is still
    // stored, but the range stays off.
    store.setArchiveDatesEnabled(search.fromDay.has_value() && search.throughDay.has_value());
    if (search.fromDay) {
        store.setArchiveFrom(*search.fromDay);
    }
    if (search.throughDay) {
        store.setArchiveThrough(*search.throughDay);
    }
    workspace.setFilter(search.filter);
    // Takes away the message that an earlier attempt may have left.
    workspace.setProblem(std::nullopt);
}

ArchiveSavedSearch ArchiveBrowserRules::currentSearch(RecorderStore& store,
                                                      const ArchiveWorkspaceModel& workspace) {
    ArchiveSavedSearch search;
    // Each call draws a new id, so saving the same settings twice gives two searches.
    search.id = Uuid::random().text();
    search.query = store.search();
    search.usesMeaning = store.semanticSearch().mode() == ArchiveSearchMode::meaning;
    search.provider = store.archiveProvider();
    if (store.archiveDatesEnabled()) {
        search.fromDay = store.archiveFrom();
        search.throughDay = store.archiveThrough();
    }
    // Other sections are not recorded: applySavedSearch() takes a search without a collection to
    // the meetings section.
    if (store.archiveSection().kind == ArchiveSection::Kind::collection) {
        search.collectionID = store.archiveSection().payload;
    }
    search.filter = workspace.filter();
    return search;
}

} // namespace mirvak
