// The archive browser's rows: sections and their titles, the filter, the
// rows a view lists, the debounced transcript search, the window's title
// and opening a transcript hit or an action item at its moment.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/catalog/ArchiveSearchKey.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/SemanticSearchValues.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace mirvak {
namespace {

// A meeting without detection has no provider, and the filter is then asked with an empty value.
std::optional<MeetingProvider> providerOf(const Meeting& meeting) {
    if (!meeting.detection) {
        return std::nullopt;
    }
    return meeting.detection->evidence.provider;
}

} // namespace

// A collection is titled by its own name, looked up by the id in the section's payload. If no
// collection has that id, the plain word "Collection" stands in for it.
std::string RecorderStore::archiveSectionTitle() const {
    switch (archiveSection_.kind) {
    case ArchiveSection::Kind::collection:
        for (const MeetingCollection& collection : organization_.collections.collections) {
            if (collection.id == archiveSection_.payload) {
                return collection.name;
            }
        }
        return "Collection";
    case ArchiveSection::Kind::explore:
        return std::string(exploreFeatureTitle(archiveSection_.feature));
    case ArchiveSection::Kind::dashboard:
        return "Dashboard";
    case ArchiveSection::Kind::meetings:
        return "Meetings";
    case ArchiveSection::Kind::trash:
        return "Trash";
    case ArchiveSection::Kind::collections:
        return "Collections";
    case ArchiveSection::Kind::actionItems:
        return "Action Items";
    case ArchiveSection::Kind::weeklyDigest:
        return "Weekly Digest";
    }
    // An enum variable can hold a value outside its enumerators, so the function still needs a
    // result after the switch.
    return "Meetings";
}

// The rows of the section before search text, provider or dates narrow them. Only a collection
// restricts the rows, and they keep the listing's order.
std::vector<ArchiveEntry> RecorderStore::sectionEntries() const {
    if (archiveSection_.kind != ArchiveSection::Kind::collection) {
        return entries();
    }
    const auto& collections = organization_.collections.collections;
    const auto collection = std::find_if(collections.begin(), collections.end(), [&](const MeetingCollection& c) {
        return c.id == archiveSection_.payload;
    });
    std::vector<ArchiveEntry> rows;
    // An id that matches no collection gives no rows rather than the whole archive, the same
    // answer inSection gives row by row.
    if (collection == collections.end()) {
        return rows;
    }
    for (const ArchiveEntry& entry : entries()) {
        if (collection->meetingIDs.contains(entry.id())) {
            rows.push_back(entry);
        }
    }
    return rows;
}

// Builds the filter afresh from the store's fields on each call, with the time zone current at
// that moment. With dates switched off both ends are empty whatever the two date fields hold,
// while the provider still applies.
ArchiveFilter RecorderStore::archiveFilter() const {
    const ZonedCalendar calendar = ZonedCalendar::current();
    return ArchiveFilter::make(archiveProvider_, archiveDatesEnabled_ ? std::optional<Date>(archiveFrom_) : std::nullopt,
                               archiveDatesEnabled_ ? std::optional<Date>(archiveThrough_) : std::nullopt,
                               calendar.calendar());
}

bool RecorderStore::filterIncludes(const ArchiveFilter& filter, const ArchiveEntry& entry) const {
    return filter.includes(entry.meeting.startedAt, providerOf(entry.meeting));
}

// Section and filter decide here and the typed text does not, because a semantic search may find
// meetings whose rows do not contain the words.
std::vector<ArchiveEntry> RecorderStore::semanticSearchScope() const {
    const ArchiveFilter filter = archiveFilter();
    // Only the rows kept are copied, not the whole section first.
    std::vector<ArchiveEntry> rows;
    for (const ArchiveEntry& entry : entries()) {
        if (inSearchScope(entry, filter)) {
            rows.push_back(entry);
        }
    }
    return rows;
}

bool RecorderStore::matchesSearchText(const ArchiveEntry& entry, const std::string& queryKey, bool anyText) {
    // With no text every row passes and the key is not looked at.
    return !anyText || entry.matchesSearchKey(queryKey);
}

// Tests one row where sectionEntries would copy them all. The collection is looked up again for
// each row, so the cost grows with the number of collections as well as rows.
bool RecorderStore::inSection(const ArchiveEntry& entry) const {
    if (archiveSection_.kind != ArchiveSection::Kind::collection) {
        return true;
    }
    for (const MeetingCollection& collection : organization_.collections.collections) {
        if (collection.id == archiveSection_.payload) {
            return collection.meetingIDs.contains(entry.id());
        }
    }
    return false;
}

// The one rule for which rows a search may cover. The saved-note search, the semantic scope and
// the visible list all go through it, so a change here moves all three together.
bool RecorderStore::inSearchScope(const ArchiveEntry& entry, const ArchiveFilter& filter) const {
    return inSection(entry) && filterIncludes(filter, entry);
}

std::vector<ArchiveEntry> RecorderStore::visibleEntries() const {
    // Trimmed first, so a field holding just spaces counts as empty and lists the whole scope. The
    // key and the filter are made once, ahead of the loop, and not per row.
    const std::string text = text::trimmed(search_);
    const std::string queryKey = archiveSearchKey(text);
    const ArchiveFilter filter = archiveFilter();
    std::vector<ArchiveEntry> rows;
    for (const ArchiveEntry& entry : entries()) {
        if (inSearchScope(entry, filter) && matchesSearchText(entry, queryKey, !text.empty())) {
            rows.push_back(entry);
        }
    }
    return rows;
}

// The first that applies wins: a running recording, then the selected meeting, then the archive
// section. A selection whose row has left the listing falls through to the archive title or to
// "New Recording".
std::string RecorderStore::navigationTitle() const {
    if (isRecording()) {
        return "Recording";
    }
    if (selection_) {
        if (const ArchiveEntry* row = firstRowWithID(*selection_)) {
            const std::string title = text::trimmed(row->meeting.title());
            return title.empty() ? "Untitled meeting" : title;
        }
    }
    if (archivePresented_) {
        return archiveSectionTitle();
    }
    return "New Recording";
}

// --- Transcript search -------------------------------------------------------------

bool RecorderStore::transcriptSearchPending() const { return searchTask_ && !searchTask_->finished; }

// Replaces the transcript search with one for the current text and filter. The saved-note search
// is restarted first when asked for; the two have separate tasks and finish independently.
void RecorderStore::scheduleSearch(bool refreshingSavedNotes) {
    emit searchScheduled(refreshingSavedNotes);
    if (refreshingSavedNotes) {
        refreshSearch();
    }
    if (searchTask_) {
        // Marks the old task before the blank-text return below, so emptying the field also stops
        // a search that is waiting or running.
        searchTask_->cancelled = true;
    }
    const std::string text = search_;
    const ArchiveFilter filter = archiveFilter();
    // Cleared at once, so hits for the old text are not shown under the new one during the pause.
    setSearchHits({});
    if (text::trimmed(text).empty()) {
        return;
    }
    auto task = std::make_shared<SearchTask>();
    searchTask_ = task;
    // Typing cancels the previous task, so the catalog is asked once the
    // text has been still for the pause.
    QTimer::singleShot(searchPause, Qt::PreciseTimer, this, [this, task, text, filter] {
        if (task->cancelled) {
            task->finished = true;
            return;
        }
        continueOnGuiThread(
            this, catalogService_->search(text, filter),
            [this, task, text, filter](std::future<std::vector<TranscriptSearchHit>> searched) {
                // Set before the result is read, because get() may throw and each way out must
                // leave the search no longer pending.
                task->finished = true;
                std::vector<TranscriptSearchHit> found;
                try {
                    found = searched.get();
                } catch (const CancellationError&) {
                    return;
                } catch (const std::exception& error) {
                    // A superseded search keeps its failure to itself; reporting it would clear
                    // the hits of the search that replaced it.
                    if (!task->cancelled) {
                        setSearchHits({});
                        setCatalogProblem(describe(error));
                    }
                    return;
                }
                // Text and filter are compared as well as the flag, since either may have changed
                // without this task being cancelled. The comparison is on the raw text: an answer
                // for "plan" is dropped if the field now reads "plan ".
                if (task->cancelled || search_ != text || !(archiveFilter() == filter)) {
                    return;
                }
                // The catalog was given text and filter but no section, so its hits may lie
                // outside the open collection. The ids are gathered when the answer arrives, and
                // so follow the section and listing of that moment.
                std::unordered_set<std::string> shown;
                for (const ArchiveEntry& entry : entries()) {
                    if (inSection(entry)) {
                        shown.insert(entry.id());
                    }
                }
                std::vector<TranscriptSearchHit> kept;
                for (TranscriptSearchHit& hit : found) {
                    // Hits for meetings that are not in the section's listing are left out; the
                    // rest keep the catalog's order.
                    if (shown.contains(hit.meetingID)) {
                        kept.push_back(std::move(hit));
                    }
                }
                setSearchHits(std::move(kept));
            });
    });
}

// --- Opening at a moment ---------------------------------------------------------------

void RecorderStore::requestPlayback(const std::string& meetingID, std::string sourceID, double start) {
    // Sequence and moment request are emptied first, so that the playback request is the sole one
    // standing when the meeting is selected. The select call comes last for that reason;
    // openSavedNote does the same with the moment request.
    setReviewSequence(std::nullopt);
    setMomentReviewRequest(std::nullopt);
    setPlaybackRequest(PlaybackRequest::make(meetingID, std::move(sourceID), start));
    select(meetingID);
}

void RecorderStore::openSearchHit(const TranscriptSearchHit& hit) {
    if (isRecording() || !firstRowWithID(hit.meetingID)) {
        return;
    }
    // Starts three seconds early so the words are heard in context, and not before the beginning:
    // a hit at 12.0 plays from 9.0, one at 1.5 from 0.0.
    requestPlayback(hit.meetingID, hit.sourceID, std::max(hit.start - 3.0, 0.0));
}

void RecorderStore::openSemanticResult(const SemanticSearchResult& result) {
    if (isRecording() || !firstRowWithID(result.meetingID)) {
        return;
    }
    // The lead is one second here: a result at 20.0 plays from 19.0, one at 0.4 from 0.0.
    requestPlayback(result.meetingID, result.sourceID, std::max(result.start - 1.0, 0.0));
}

void RecorderStore::openActionItem(const ActionItem& item, const ArchiveEntry& row) {
    if (isRecording() || !firstRowWithID(row.id())) {
        return;
    }
    // An item without an offset, or with an infinite or NaN one, has no moment to play and opens
    // the meeting's review instead. An offset of 45.0 plays from 43.0; a missing source id is
    // passed on as empty text.
    if (item.offset && std::isfinite(*item.offset)) {
        requestPlayback(row.id(), item.sourceID.value_or(""), std::max(*item.offset - 2.0, 0.0));
        return;
    }
    openReview(row);
}

void RecorderStore::openExploreMoment(const std::string& meetingID, const std::string& sourceID, double offset) {
    // The review plays the meeting itself; a clip heard in place ends first.
    explore().player().stop();
    const ArchiveEntry* row = firstRowWithID(meetingID);
    if (isRecording() || row == nullptr) {
        return;
    }
    // Only a moment inside its source plays; one at 0, before it or at no
    // real time opens the meeting as the archive would.
    if (!sourceID.empty() && std::isfinite(offset) && offset > 0) {
        // Reached with an offset above 0, yet the two-second lead can still pass the start: 1.2 is
        // held at 0.0, while 30.0 becomes 28.0.
        requestPlayback(row->id(), sourceID, std::max(offset - 2.0, 0.0));
        return;
    }
    openReview(*row);
}

// Opens a meeting's review, with the sequence as the meetings to walk through. An empty sequence
// opens the meeting alone.
void RecorderStore::openExploreMeeting(const std::string& meetingID, const std::vector<std::string>& sequence) {
    explore().player().stop();
    const ArchiveEntry* row = firstRowWithID(meetingID);
    if (row == nullptr) {
        return;
    }
    if (sequence.empty()) {
        openReview(*row);
        return;
    }
    // The first entry of an id wins, as in every lookup by id.
    std::unordered_map<std::string, const ArchiveEntry*> byID;
    for (const ArchiveEntry& entry : entries()) {
        // emplace leaves an existing key as it is, which is what keeps the first entry. The map
        // holds pointers into the listing, good for the length of this call; the walk gets copies
        // of its own.
        byID.emplace(entry.id(), &entry);
    }
    std::vector<ArchiveEntry> walk;
    walk.reserve(sequence.size());
    for (const std::string& id : sequence) {
        // The walk follows the order of the sequence, not of the listing. Ids with no row are
        // skipped, so for a, x, b with x unknown it holds a and b.
        if (const auto found = byID.find(id); found != byID.end()) {
            walk.push_back(*found->second);
        }
    }
    openReview(*row, std::move(walk));
}

} // namespace mirvak
