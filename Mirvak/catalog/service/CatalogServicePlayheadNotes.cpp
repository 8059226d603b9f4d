// Notes and marked moments at the playhead: each request reads
// `moments.json`, changes the list in memory and writes it back whole as
// its last step. What the caller last saw (the meeting id, the stored
// position, the marker an editor started from) is checked against the disk
// first, so an edit made elsewhere meanwhile is refused or merged, never
// silently overwritten.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Adds, marks, edits and deletes the moments of one meeting. Adding takes the longer path:
// `noteMeetingNow` checks the folder, manifest and state, `noteOffset` checks the position, and
// the new note is then compared with the stored ones. Marking, editing and deleting start from
// `loadMomentsNow` and use the meeting id in the caller's entry. An exception thrown before the
// final save leaves the stored list as it was.
constexpr double maximumRecordedEnd = 315'576'000.0; // ten years
// How far past the recorded end a playhead may report itself: players
// round their position to a frame or a sample.
constexpr double endTolerance = 1.0 / 60'000.0;

// Used both when the stored moment no longer matches the edit and when the given base describes
// another moment.
constexpr const char* removedOrChanged = "This moment was removed or changed. Reload the meeting before editing it.";
constexpr const char* editedElsewhere =
    "This moment changed in another editor. Your draft has been kept. Copy your changes, then reopen the meeting "
    "to review its latest text before saving.";

// One field of an edited moment against what the editor started from
// (`base`) and what is stored now (`current`).
std::string mergedField(const std::string& edited, const std::string& base, const std::string& current) {
    // `edited` arrives trimmed, so the base is trimmed too; otherwise outer spaces alone would
    // count as an edit. With base " Plan ", edited "Plan" and current "Budget", the result is
    // "Budget".
    if (edited == text::trimmed(base)) {
        return current; // this editor left the field alone
    }
    // The edit wins if the stored text is still the base or already equals the edit. From base
    // "Plan" to edited "Plan B", a current "Plan" or "Plan B" gives "Plan B", while "Goals" is a
    // conflict and throws.
    if (current == base || current == edited) {
        return edited;
    }
    throw CatalogError::invalid(editedElsewhere);
}

} // namespace

void CatalogService::requireRegularFile(const fs::path& file) {
    if (!isRegularNonLinkFile(file)) {
        throw CatalogError::invalid("A meeting manifest or notes file is not a regular file or is a symbolic link.");
    }
}

// The recorded end is the furthest end of any usable segment, so a position in a gap between
// segments is accepted. Segments 0 to 60 and 60 to 90.5 give 90.5: a request for 90.50001 lies
// within the tolerance and becomes 90.5, and 91 is refused.
double CatalogService::noteOffset(double requested, const Meeting& meeting,
                                  const std::function<void()>& checkCancellation) {
    double recordedEnd = 0;
    for (const Segment& segment : meeting.segments) {
        // The callback may be empty, and calling an empty `std::function` would throw
        // `std::bad_function_call`.
        if (checkCancellation) {
            checkCancellation();
        }
        const bool listed = std::any_of(meeting.sources.begin(), meeting.sources.end(),
                                        [&](const Source& source) { return source.id == segment.sourceID; });
        const double end = segment.start + segment.duration;
        // A segment that fails a test is ignored and does not fail the request. The sum is tested
        // as well because two finite numbers can overflow to infinity, and the upper limit keeps
        // one absurd duration from widening the accepted range.
        if (listed && std::isfinite(segment.start) && segment.start >= 0 && std::isfinite(segment.duration) &&
            segment.duration > 0 && std::isfinite(end) && end <= maximumRecordedEnd) {
            recordedEnd = std::max(recordedEnd, end);
        }
    }
    // Without a usable segment even position 0 is refused. The finite test turns away NaN and
    // infinity before they can reach the stored list.
    if (recordedEnd > 0 && std::isfinite(requested) && requested >= 0 && requested <= recordedEnd + endTolerance) {
        return std::min(requested, recordedEnd);
    }
    throw CatalogError::invalid("Choose a position within the recorded meeting before adding a note.");
}

std::future<Meeting> CatalogService::noteMeeting(ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry)](const Cancellation& cancellation) {
        return noteMeetingNow(entry, cancellation);
    });
}

// The order matters: the folder is checked before the manifest in it, and the manifest's file type
// before its contents are read. The meeting returned is the one on disk, so `addNoteNow` measures
// positions against current segments, not those of the caller's entry.
Meeting CatalogService::noteMeetingNow(const ArchiveEntry& entry, const Cancellation& cancellation) const {
    walkToMeetingFolder(entry.directory,
                        {"Choose a meeting folder in the live archive.",
                         "This meeting is outside the live archive or is in Trash.",
                         "The meeting and archive folders cannot be symbolic links."},
                        cancellation);
    requireRegularFile(entry.directory / "manifest.json");
    Meeting meeting = Archive::read(entry.directory);
    // An empty id is refused outright; two empty ids would otherwise compare equal.
    if (entry.meeting.id().empty() || entry.meeting.id() != meeting.id()) {
        throw CatalogError::invalid("The meeting at this location has changed. Reload the archive.");
    }
    if (meeting.state != SessionState::finalized && meeting.state != SessionState::incomplete) {
        throw CatalogError::invalid("Finish recording before adding notes during review.");
    }
    return meeting;
}

std::future<MomentMarker> CatalogService::addNote(MomentMarker requested, ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, requested = std::move(requested),
                                     entry = std::move(entry)](const Cancellation& cancellation) {
        return addNoteNow(requested, entry, cancellation);
    });
}

MomentMarker CatalogService::addNoteNow(const MomentMarker& requested, const ArchiveEntry& entry,
                                        const Cancellation& cancellation) const {
    cancellation.check();
    const Meeting meeting = noteMeetingNow(entry, cancellation);
    // The note is brought to its stored form, with offset limited and texts trimmed, before any
    // comparison. A repeated request with extra spaces therefore still equals the note saved the
    // first time.
    const MomentMarker note{requested.id, noteOffset(requested.offset, meeting, [&] { cancellation.check(); }),
                            text::trimmed(requested.title), text::trimmed(requested.note)};
    try {
        requireRegularFile(entry.directory / MomentArtifacts::fileName);
    } catch (const PosixError& error) {
        // Only a missing file is accepted. Any other error is passed on, so an unreadable list is
        // not taken for an empty one and then overwritten.
        if (error.code() != ENOENT) {
            throw;
        }
        // No notes yet.
    }
    std::vector<MomentMarker> moments = MomentArtifacts::load(entry.directory, meeting.id());
    cancellation.check();
    const auto stored = std::find_if(moments.begin(), moments.end(),
                                     [&](const MomentMarker& moment) { return moment.id == note.id; });
    if (stored != moments.end()) {
        // A request repeated after a lost reply changes nothing.
        if (*stored == note) {
            // Returns before the save, so the file is not rewritten for a repeated request.
            return *stored;
        }
        throw CatalogError::invalid(
            "This note was already saved with different content. Reload the meeting before editing it.");
    }
    moments.push_back(note);
    // The last point at which a cancellation can stop the note; past it the save goes ahead.
    cancellation.check();
    MomentArtifacts::save(moments, entry.directory, meeting.id());
    return note;
}

std::future<MomentMarker> CatalogService::markMoment(ArchiveEntry entry, double hostTime, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry), hostTime](const Cancellation& cancellation) {
        cancellation.check();
        return markMomentNow(entry, hostTime);
    });
}

MomentMarker CatalogService::markMomentNow(const ArchiveEntry& entry, double hostTime) const {
    // The offset counts from the meeting's start on the same clock: host time 1250.5 with a start
    // of 1200 gives 50.5. Each call makes a new id, so a repeated call adds another moment, unlike
    // `addNote`. Title and note start empty and can be filled in through `updateMoment`.
    const MomentMarker moment{Uuid::random().text(), hostTime - entry.meeting.hostStart, {}, {}};
    std::vector<MomentMarker> moments = loadMomentsNow(entry);
    moments.push_back(moment);
    MomentArtifacts::save(moments, entry.directory, entry.meeting.id());
    return moment;
}

std::future<void> CatalogService::updateMoment(MomentMarker edited, ArchiveEntry entry,
                                               std::optional<MomentMarker> base, std::stop_token stop) {
    return perform(std::move(stop), [this, edited = std::move(edited), entry = std::move(entry),
                                     base = std::move(base)](const Cancellation& cancellation) {
        cancellation.check();
        updateMomentNow(edited, entry, base);
    });
}

void CatalogService::updateMomentNow(const MomentMarker& edited, const ArchiveEntry& entry,
                                     const std::optional<MomentMarker>& base) const {
    std::vector<MomentMarker> moments = loadMomentsNow(entry);
    const auto current = std::find_if(moments.begin(), moments.end(),
                                      [&](const MomentMarker& moment) { return moment.id == edited.id; });
    // Offsets are compared exactly, so an editor must hand back the stored number unrounded. An
    // edit can change the texts but never the position.
    if (current == moments.end() || current->offset != edited.offset) {
        throw CatalogError::invalid(removedOrChanged);
    }
    std::string title = text::trimmed(edited.title);
    std::string note = text::trimmed(edited.note);
    // Without a base there is nothing to merge against, and the edited texts replace the stored
    // ones. With a base, title and note are merged separately, so one editor's title and another's
    // note can both survive.
    if (base) {
        if (base->id != edited.id || base->offset != edited.offset) {
            throw CatalogError::invalid(removedOrChanged);
        }
        // Both fields are decided before anything is written.
        title = mergedField(title, base->title, current->title);
        // A conflict here throws while `*current` is still untouched, so a title that merged well
        // is not saved alone.
        note = mergedField(note, base->note, current->note);
    }
    *current = MomentMarker{edited.id, edited.offset, std::move(title), std::move(note)};
    MomentArtifacts::save(moments, entry.directory, entry.meeting.id());
}

std::future<void> CatalogService::deleteMoment(std::string id, ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop),
                   [this, id = std::move(id), entry = std::move(entry)](const Cancellation& cancellation) {
                       cancellation.check();
                       deleteMomentNow(id, entry);
                   });
}

void CatalogService::deleteMomentNow(const std::string& id, const ArchiveEntry& entry) const {
    std::vector<MomentMarker> moments = loadMomentsNow(entry);
    // An unknown id removes nothing and raises no error here; the list is then saved with the same
    // moments. Deleting a moment that is already gone therefore counts as done.
    std::erase_if(moments, [&](const MomentMarker& moment) { return moment.id == id; });
    MomentArtifacts::save(moments, entry.directory, entry.meeting.id());
}

} // namespace mirvak
