// The chapters panel's requests. Each first proves that the folder is still
// a finished meeting of the live archive, then reads or recomputes the
// chapters of the transcripts the screen has loaded.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"

#include <set>

namespace mirvak {

// Serves a meeting's chapters: reading them, rebuilding them, renaming one, and fetching the
// checked meeting itself. The public methods move their arguments into a task for `perform`, and
// the matching `Now` methods do the work there. All of them pass through `chaptersMeetingNow`,
// which reads the manifest from disk, so the meeting id, duration and sources used for computing
// come from there and not from the caller's entry. The caller's transcripts are then narrowed to
// that meeting's non-video sources before chapters are resolved or generated.
std::future<MeetingChapterSnapshot> CatalogService::chapterSnapshot(ArchiveEntry entry,
                                                                    std::vector<TranscriptDocument> transcripts,
                                                                    std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry), transcripts = std::move(transcripts)](
                                        const Cancellation& cancellation) {
        return chapterSnapshotNow(entry, transcripts, cancellation);
    });
}

std::future<std::vector<MeetingChapter>> CatalogService::rebuildChapters(ArchiveEntry entry,
                                                                         std::vector<TranscriptDocument> transcripts,
                                                                         std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry), transcripts = std::move(transcripts)](
                                        const Cancellation& cancellation) {
        return rebuildChaptersNow(entry, transcripts, cancellation);
    });
}

// Returns the complete chapter list after the change, not just the renamed chapter, so the caller
// can replace what it shows.
std::future<std::vector<MeetingChapter>> CatalogService::renameChapter(std::string chapterID, std::string title,
                                                                       ArchiveEntry entry,
                                                                       std::vector<TranscriptDocument> transcripts,
                                                                       std::stop_token stop) {
    return perform(std::move(stop), [this, chapterID = std::move(chapterID), title = std::move(title),
                                     entry = std::move(entry),
                                     transcripts = std::move(transcripts)](const Cancellation& cancellation) {
        return renameChapterNow(chapterID, title, entry, transcripts, cancellation);
    });
}

std::future<Meeting> CatalogService::chaptersMeeting(ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry)](const Cancellation& cancellation) {
        return chaptersMeetingNow(entry, cancellation);
    });
}

// Keeps the caller's order and does not remove repeated transcripts. With no match the result is
// empty, and the callers pass that on without treating it as an error.
std::vector<TranscriptDocument> CatalogService::chapterTranscripts(const std::vector<TranscriptDocument>& transcripts,
                                                                   const Meeting& meeting) {
    std::set<std::string> sources;
    for (const Source& source : meeting.sources) {
        // Leaving video sources out of the set also drops a transcript that names one as its
        // source.
        if (source.kind != "video") {
            sources.insert(source.id);
        }
    }
    std::vector<TranscriptDocument> selected;
    for (const TranscriptDocument& transcript : transcripts) {
        // The source id alone is not enough: a transcript carrying another meeting's id is dropped
        // even if its source id matches.
        if (transcript.meetingID == meeting.id() && sources.contains(transcript.sourceID)) {
            selected.push_back(transcript);
        }
    }
    return selected;
}

// Gate for the other chapter requests. It returns the manifest as it is on disk now, and callers
// should use that in place of `entry.meeting`, whose state or duration may be out of date.
Meeting CatalogService::chaptersMeetingNow(const ArchiveEntry& entry, const Cancellation& cancellation) const {
    cancellation.check();
    // The whole live-archive check, links resolved: a folder reached through
    // a link into the Trash must not get a chapters file written into it.
    if (!isLiveMeetingFolder(entry.directory)) {
        throw CatalogError::invalid("Choose a meeting in the live archive to see its chapters.");
    }
    Meeting meeting = Archive::read(entry.directory);
    // The folder can be live and readable yet hold a different meeting than the one on screen;
    // going on would mix its chapters with the caller's transcripts.
    if (meeting.id() != entry.meeting.id()) {
        throw CatalogError::invalid("The meeting at this location changed. Reload it to see its chapters.");
    }
    // Finalized and incomplete both count as finished, so a recording that ended incomplete still
    // gets chapters; any other state is refused.
    if (meeting.state != SessionState::finalized && meeting.state != SessionState::incomplete) {
        throw CatalogError::invalid("Chapters are available after the recording finishes.");
    }
    return meeting;
}

// Failures of the meeting check are thrown, whereas a problem met while resolving travels inside
// the snapshot beside the chapters. Callers therefore have to look at `problem` as well.
MeetingChapterSnapshot CatalogService::chapterSnapshotNow(const ArchiveEntry& entry,
                                                          const std::vector<TranscriptDocument>& transcripts,
                                                          const Cancellation& cancellation) const {
    const Meeting meeting = chaptersMeetingNow(entry, cancellation);
    ChapterArtifacts::Resolution resolution = ChapterArtifacts::resolve(
        entry.directory, meeting.id(), chapterTranscripts(transcripts, meeting), meeting.duration(), true,
        ChapterSegmenter(), [&] { cancellation.check(); });
    // `resolution` is a local that is not used again, so its chapters and problem text are moved
    // out instead of copied.
    return MeetingChapterSnapshot{std::move(resolution.document.chapters), std::move(resolution.problem)};
}

std::vector<MeetingChapter> CatalogService::renameChapterNow(const std::string& chapterID, const std::string& title,
                                                             const ArchiveEntry& entry,
                                                             const std::vector<TranscriptDocument>& transcripts,
                                                             const Cancellation& cancellation) const {
    // Resolving first stores regenerated chapters when the saved ones no
    // longer match the transcripts, so the id is looked up among the
    // chapters the panel was shown.
    const MeetingChapterSnapshot snapshot = chapterSnapshotNow(entry, transcripts, cancellation);
    // A snapshot with a problem may still carry chapters, but renaming stops here, before anything
    // is changed under the new title.
    if (snapshot.problem) {
        throw CatalogError::invalid(*snapshot.problem);
    }
    // `entry.meeting.id()` can be used here because the snapshot step has already proved it equal
    // to the id in the manifest.
    return ChapterArtifacts::rename(chapterID, title, entry.directory, entry.meeting.id()).chapters;
}

// Unlike a snapshot, this does not consult the saved chapters: it generates from the transcripts
// and saves the result over whatever was there.
std::vector<MeetingChapter> CatalogService::rebuildChaptersNow(const ArchiveEntry& entry,
                                                               const std::vector<TranscriptDocument>& transcripts,
                                                               const Cancellation& cancellation) const {
    const Meeting meeting = chaptersMeetingNow(entry, cancellation);
    // No previous chapters: a rebuild drops the custom titles.
    ChapterDocument document =
        ChapterArtifacts::generate(meeting.id(), chapterTranscripts(transcripts, meeting), meeting.duration(), {},
                                   ChapterSegmenter(), [&] { cancellation.check(); });
    // Last chance to stop: a cancellation seen here leaves the stored chapters as they were, while
    // one arriving after this line no longer prevents the save.
    cancellation.check();
    ChapterArtifacts::save(document, entry.directory);
    // Returning a member of a local would copy it, so the move is spelled out; the document has
    // already been saved and is not needed again.
    return std::move(document.chapters);
}

} // namespace mirvak
