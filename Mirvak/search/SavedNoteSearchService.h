#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/MeetingFolderWalk.h"
#include "Mirvak/search/SavedNoteSearchHit.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/WorkerPool.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirvak {

// Finds the saved notes (marked moments with their titles and texts, kept
// in each meeting folder's `moments.json`) of a library's finished meetings
// that contain a query, and checks a hit again before it is opened.
//
// Threading: both operations run one at a time on the service's own
// executor and answer through futures; a search of many meetings shares
// the reading with `helperThreads` helpers of the service, each taking the
// next run of meetings, and hands the results on in meeting order, so that
// they are those of one thread reading every meeting in turn. Every call
// checks the meeting files afresh; a search keeps the notes it decoded,
// with the identity of the file it read them from, for later searches to
// take over while the file is unchanged (same device, inode, type, size,
// modification and change times, and written before the clock tick of the
// search that read it). A call stops with `CancellationError` (and no
// partial result) once its `stop` token or the service's shutdown asks it
// to: at its start, before each meeting, before each note, before each
// folder of the walk from the library root, before reading a notes
// file and before it returns.
//
// Trust: a meeting folder is read only after the walk from the library
// root down to it met real folders and no symbolic link, outside the
// library's Trash; its manifest and notes are each opened once, without
// following a link and without blocking on a FIFO, and read through that
// descriptor, so that a file swapped in after the check cannot stall the
// executor or redirect the read.
//
// Virtual so that the recorder's tests can script the answers.
class SavedNoteSearchService {
public:
    static constexpr std::int64_t maximumHits = 200;
    static constexpr int helperThreads = 3;
    static constexpr const char* couldNotSearch = ": Saved notes could not be searched: ";

    explicit SavedNoteSearchService(std::filesystem::path archiveRoot);
    virtual ~SavedNoteSearchService();
    SavedNoteSearchService(const SavedNoteSearchService&) = delete;
    SavedNoteSearchService& operator=(const SavedNoteSearchService&) = delete;

    const std::filesystem::path& archiveRoot() const { return archiveRoot_; }

    // The notes of the finished meetings among `entries` that match
    // `query` (trimmed; blank finds nothing and reads no file), newest
    // meeting first (equal starts by meeting id, then by folder path),
    // within a meeting by offset, then id. At most `limit` hits, clamped to
    // 1…200; `isTruncated` says a further match existed, and the search
    // stops there (helpers may have read a few later meetings ahead, which
    // add nothing). The same note listed twice is found once. A meeting that cannot be searched adds one
    // problem, "<title or Untitled meeting>: Saved notes could not be
    // searched: <reason>", and the search goes on. Fails only with
    // `CancellationError`.
    virtual std::future<SavedNoteSearchResults> search(std::vector<ArchiveEntry> entries, std::string query,
                                                       std::int64_t limit, std::stop_token stop = {});

    // The hit as stored now: the meeting folder checked again, its title
    // and the note as they are now, and a preview of the note as its
    // snippet. Fails with `CatalogError` (the folder checks below, "This
    // saved note was removed. Search again to see the current notes."),
    // the manifest's or notes file's read and decode errors, or
    // `CancellationError`.
    virtual std::future<SavedNoteSearchHit> open(SavedNoteSearchHit hit, std::stop_token stop = {});

    // A meeting folder as checked: its standardised path, a descriptor of
    // it owned by the walk that reached it, and its manifest as read now.
    struct CheckedMeeting {
        std::filesystem::path folder;
        int descriptor;
        Meeting meeting;
    };
    // The checks of a meeting folder, in order, each a `CatalogError`:
    // an absolute root and folder with no "." or ".." component ("Choose a
    // meeting folder in the live archive."); strictly below the root and
    // not in its ".trash" ("This meeting is outside the live archive or is
    // in Trash."); every folder from the root down a real folder ("The
    // meeting and archive folders cannot be symbolic links."); the
    // manifest a regular file ("A meeting manifest or notes file is not a
    // regular file or is a symbolic link."), read and decoded (its errors
    // unchanged); holding `meetingID`, which is not empty ("The meeting at
    // this location has changed. Reload the archive."); finished
    // ("Finish recording before opening its saved notes from search.").
    // The folder is reached with `walk`, whose root is the library's.
    // `checkCancellation` throws to stop.
    static CheckedMeeting validatedMeeting(MeetingFolderWalk& walk, const std::filesystem::path& folder,
                                           const std::string& meetingID,
                                           const std::function<void()>& checkCancellation);
    // The saved notes of the meeting in `folder` (already validated, open
    // as `folderDescriptor`): none when it has no `moments.json`; "A
    // meeting manifest or notes file is not a regular file or is a
    // symbolic link." for a link, FIFO or other non-regular file;
    // otherwise the notes as `MomentArtifacts` decodes and orders them,
    // with its errors.
    static std::vector<MomentMarker> markers(int folderDescriptor, const std::filesystem::path& folder,
                                             const std::string& meetingID,
                                             const std::function<void()>& checkCancellation);

    // What `search` and `open` run on the executor, on the calling thread
    // instead; `checkCancellation` throws to stop. Public for the tests
    // that stop a search part way. With `helpers`, a search of many
    // meetings calls `checkCancellation` from their threads too; without,
    // it reads every meeting on the calling thread.
    // The notes decoded by earlier searches, by notes file.
    struct DecodedNotes {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modified[2] = {0, 0};
        std::int64_t changed[2] = {0, 0};
        std::uint32_t mode = 0;
        std::string meetingID;
        std::shared_ptr<const std::vector<MomentMarker>> notes;
    };
    using NotesCache = std::unordered_map<std::string, DecodedNotes>;
    static SavedNoteSearchResults searchNow(const std::filesystem::path& archiveRoot,
                                            std::vector<ArchiveEntry> entries, const std::string& query,
                                            std::int64_t limit, const std::function<void()>& checkCancellation,
                                            NotesCache* cache = nullptr, WorkerPool* helpers = nullptr);
    static SavedNoteSearchHit openNow(const std::filesystem::path& archiveRoot, const SavedNoteSearchHit& hit,
                                      const std::function<void()>& checkCancellation);

private:
    std::filesystem::path archiveRoot_;
    // Used on the executor only.
    NotesCache notesCache_;
    // Before the executor, so that they outlive the searches it runs.
    WorkerPool helpers_{helperThreads};
    // Last, so that it stops and joins its thread before the rest goes.
    SerialExecutor executor_;
};

} // namespace mirvak
