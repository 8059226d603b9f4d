// Renames and note saving: both compare what the caller shows with what is
// on disk, so a change made elsewhere meanwhile is refused, not overwritten.

#include "Mirvak/catalog/CatalogService.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"

#include <algorithm>

namespace mirvak {

namespace fs = std::filesystem;

// The entry and title are moved into the task, so they stay valid however late it runs. The
// caller's stop token goes to perform, unlike the note and moment calls below, which pass an empty
// one.
std::future<MeetingRenameResult> CatalogService::rename(ArchiveEntry entry, std::string title, std::stop_token stop) {
    return perform(std::move(stop),
                   [this, entry = std::move(entry), title = std::move(title)](const Cancellation& cancellation) {
                       return renameNow(entry, title, cancellation);
                   });
}

MeetingRenameResult CatalogService::renameNow(const ArchiveEntry& entry, const std::string& title,
                                              const Cancellation& cancellation) {
    cancellation.check();
    // The id and title the caller last saw go along with the new title, giving the archive what it
    // needs to compare against the folder. The callback carries the cancellation check into the
    // archive's own steps.
    const Meeting renamed = archive_.renameMeeting(entry.directory, entry.meeting.id(), entry.meeting.title(), title,
                                                   [&] { cancellation.check(); });
    std::optional<std::string> warning;
    // The new title is already on disk here, so an indexing failure must not escape as an
    // exception; the caller would take the whole rename as failed. It becomes a warning beside the
    // result.
    try {
        upsertNow(renamed, entry.directory);
    } catch (const std::exception& error) {
        warning = "Meeting renamed. Search indexing needs attention: " + describe(error);
    }
    // The returned entry carries the new title, so a second rename from it compares with what is
    // now stored.
    return {ArchiveEntry(entry.directory, renamed), warning};
}

std::future<void> CatalogService::saveNote(MomentMarker draft, ArchiveEntry entry, bool appendingIfMissing) {
    return perform({}, [this, draft = std::move(draft), entry = std::move(entry),
                        appendingIfMissing](const Cancellation&) { saveNoteNow(draft, entry, appendingIfMissing); });
}

void CatalogService::saveNoteNow(const MomentMarker& draft, const ArchiveEntry& entry, bool appendingIfMissing) const {
    // The list is read afresh and written back whole, so notes other than this one keep what the
    // disk holds, not what the caller last saw.
    std::vector<MomentMarker> markers = loadMomentsNow(entry);
    const auto stored = std::find_if(markers.begin(), markers.end(),
                                     [&](const MomentMarker& marker) { return marker.id == draft.id; });
    if (stored != markers.end()) {
        // The id alone is not enough: a marker moved to another time since the draft was opened is
        // refused before its note is touched.
        if (stored->offset != draft.offset) {
            throw CatalogError::invalid("This note's timestamp changed. Reload the meeting before editing it.");
        }
        stored->note = draft.note;
    } else if (appendingIfMissing) {
        // A new marker goes to the end of the list, whatever its offset.
        markers.push_back(draft);
    } else {
        throw CatalogError::invalid("This note was removed. Copy your draft before reloading.");
    }
    MomentArtifacts::save(markers, entry.directory, entry.meeting.id());
}

std::future<std::vector<MomentMarker>> CatalogService::loadMoments(ArchiveEntry entry) {
    return perform({}, [this, entry = std::move(entry)](const Cancellation&) { return loadMomentsNow(entry); });
}

std::future<std::vector<TranscriptDocument>> CatalogService::loadTranscripts(ArchiveEntry entry) {
    return perform({}, [entry = std::move(entry)](const Cancellation&) { return TranscriptArtifacts::loadAll(entry.directory); });
}

std::vector<MomentMarker> CatalogService::loadMomentsNow(const ArchiveEntry& entry) const {
    // The manifest is read again because another meeting may lie in this folder by now. Its
    // markers must not be loaded, or later saved, under this entry's id.
    const Meeting manifest = Archive::read(entry.directory);
    if (manifest.id() != entry.meeting.id()) {
        throw CatalogError::invalid("The meeting is no longer available at this location.");
    }
    return MomentArtifacts::load(entry.directory, entry.meeting.id());
}

} // namespace mirvak
