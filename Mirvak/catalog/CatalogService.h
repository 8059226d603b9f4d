#pragma once

#include "Mirvak/catalog/ArchiveOrganizationSnapshot.h"
#include "Mirvak/catalog/CollectionChange.h"
#include "Mirvak/catalog/MeetingRenameResult.h"
#include "Mirvak/catalog/TranscriptCorrectionResult.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/MeetingActionItems.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptSearchHit.h"
#include "MirvakCore/artifacts/ActionItemChange.h"
#include "MirvakCore/artifacts/ActionItemOverview.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "MirvakCore/search/ArchiveFilter.h"

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The application's single owner of one library: its meeting folders and
// the SQLite catalog beside them. Changes to meeting folders that the
// catalog must follow, full-text searches, and edits of per-library and
// per-meeting documents go through it.
//
// Requests run one at a time, in the order they were made, on the service's
// own executor, so two requests never touch one meeting folder or the
// catalog connection at once; each returns a future. The catalog is opened
// by the first request that needs it and kept; a failed opening is not
// remembered, so the next request tries again.
//
// Requests that take a `std::stop_token` stop with `CancellationError` at
// fixed points when the caller's token (or the service's shutdown) asks for
// it. Errors are those of the archive and catalog (`CatalogError`,
// `PosixError`, decoding errors), passed on unchanged unless a request says
// otherwise; their descriptions are what users see.
class CatalogService {
public:
    explicit CatalogService(Archive archive);
    virtual ~CatalogService();
    CatalogService(const CatalogService&) = delete;
    CatalogService& operator=(const CatalogService&) = delete;

    const Archive& archive() const { return archive_; }
    // `catalog.sqlite` in the library's support folder.
    const std::filesystem::path& url() const { return url_; }

    // --- Catalog ------------------------------------------------------------

    // Reconciles the catalog with the meeting folders. Fails when the
    // catalog cannot be opened.
    virtual std::future<void> refresh();
    // Writes the meeting's catalog row after its manifest changed (a rename,
    // a calendar link). Fails when the catalog cannot be opened.
    virtual std::future<void> upsert(Meeting meeting, std::filesystem::path directory);
    // Full-text search of the transcripts, at most 100 hits, best match
    // first. An invalid filter gives no hits without opening the catalog;
    // an empty query gives none either.
    virtual std::future<std::vector<TranscriptSearchHit>> search(std::string query, ArchiveFilter filter);

    // --- Trash ---------------------------------------------------------------

    // Moves the meeting's folder into the Trash and removes its catalog
    // rows; returns the folder's place in the Trash. The catalog is opened
    // first, so an unopenable catalog moves nothing. When the rows cannot be
    // removed, the folder is moved back and the catalog's error thrown; if
    // that move fails too, the meeting stays in the Trash and the error says
    // so.
    virtual std::future<std::filesystem::path> moveToTrash(ArchiveEntry entry);
    // Moves a meeting of the Trash list back into the library and rebuilds
    // the whole catalog from the folders. Fails only when the folder cannot
    // be restored; catalog trouble becomes the returned warning ("Meeting
    // restored. Search indexing needs attention: …").
    virtual std::future<std::optional<std::string>> restoreFromTrash(ArchiveEntry entry);
    // The collections and the Trash's meetings; never fails: whatever
    // cannot be read becomes a problem text ("Collections: …", "Trash: …").
    // Does not open the catalog.
    virtual std::future<ArchiveOrganizationSnapshot> loadTrashAndCollections();

    // --- Transcript corrections -----------------------------------------------

    // Corrects one passage of the newest revision of a source: writes a new
    // revision (a fresh id, the corrected one as parent, origin
    // userCorrection, created now) that differs only in that passage's text
    // and, when `replacesSpeaker`, its speaker (blank removes it; a changed
    // speaker drops the speaker identity). Then indexes it; indexing
    // trouble does not undo the save but becomes `indexWarning`. Refusals,
    // before anything is written: "Finish recording before correcting its
    // transcript", "The transcript revision is no longer available", "A
    // newer revision is available. Open it before making this correction.",
    // "The transcript passage is no longer available", "Use a speaker name
    // of at most 240 characters without control characters", "The
    // correction contains no changes".
    virtual std::future<TranscriptCorrectionResult> saveTranscriptCorrection(
        std::filesystem::path folder, std::string transcriptID, std::string utteranceID, std::string text,
        std::optional<std::string> speaker, bool replacesSpeaker);

    // A revision as compact JSON with sorted keys and ISO 8601 dates: two
    // revisions are the same when these bytes are.
    static std::string canonicalEncoding(const TranscriptDocument& document);

    // --- Subtitle export -----------------------------------------------------

    // Saves the revision on screen as WebVTT at `destination`, proving before
    // converting and again just before the file is moved into place that the
    // revision is still exactly the one stored for this meeting and track
    // ("The selected transcript no longer matches this meeting and track.
    // Reload the meeting before exporting.", "The selected transcript
    // revision changed or was removed. Reload the meeting before
    // exporting.") and that meeting and destination are still acceptable.
    // Any failure leaves the destination as it was.
    std::future<void> exportSubtitles(TranscriptDocument document, ArchiveEntry entry,
                                      std::filesystem::path destination, std::stop_token stop = {});
    // The selection check alone, with the revision's canonical encoding.
    std::future<void> checkSubtitleSelection(TranscriptDocument document, std::string encoded, ArchiveEntry entry,
                                             std::stop_token stop = {});

    // --- Renames and notes ----------------------------------------------------

    // Renames the meeting when the folder still holds it under the title the
    // caller saw (the archive's own refusals pass through unchanged, nothing
    // written), then updates its catalog row; catalog trouble does not undo
    // the rename but becomes `indexWarning`.
    std::future<MeetingRenameResult> rename(ArchiveEntry entry, std::string title, std::stop_token stop = {});
    // Saves the note of a marked moment: the stored marker with the draft's
    // id gets the draft's note when its offset is still exactly the
    // draft's ("This note's timestamp changed. Reload the meeting before
    // editing it."); a missing marker is appended when `appendingIfMissing`
    // and refused otherwise ("This note was removed. Copy your draft before
    // reloading.").
    std::future<void> saveNote(MomentMarker draft, ArchiveEntry entry, bool appendingIfMissing);
    // The meeting's moments, when its folder still holds it ("The meeting is
    // no longer available at this location.").
    std::future<std::vector<MomentMarker>> loadMoments(ArchiveEntry entry);

    // --- Action items -------------------------------------------------------
    //
    // Every request first checks the meeting: its folder must lie in the
    // live archive, also with links resolved ("Choose a meeting in the live
    // archive before changing its action items."), its manifest must still
    // carry the entry's non-empty id ("The meeting at this location has
    // changed. Reload the archive.") and it must have finished recording
    // ("Finish recording before reviewing action items."). Refreshes and
    // edits hold the meeting folder's lock while they read and write
    // `action-items.json`, so edits made by other processes are not lost.

    // The saved document and whether the meeting has transcripts. A saved
    // document of a meeting with transcripts is refreshed when stale; a
    // failed refresh becomes `refreshProblem` ("Action items could not be
    // updated from the latest transcript: …") and the saved document is
    // shown. A meeting never scanned is not scanned here.
    std::future<MeetingActionItems> actionItems(ArchiveEntry entry, std::stop_token stop = {});
    // Extracts again from the latest transcripts and merges with the saved
    // items, whether or not anything changed.
    std::future<MeetingActionItems> rescanActionItems(ArchiveEntry entry, std::stop_token stop = {});
    // One edit, saved; returns the document as saved.
    std::future<ActionItemsDocument> applyActionItemChange(ActionItemChange change, ArchiveEntry entry,
                                                           std::stop_token stop = {});
    // Rescans each meeting in order; never fails: each failure becomes
    // "<title>: <description>". A stop request returns what was gathered.
    std::future<std::vector<std::string>> scanActionItems(std::vector<ArchiveEntry> entries,
                                                          std::stop_token stop = {});
    // The overview of the entries that lie in the live archive (the others
    // are left out); manifests are not read again.
    std::future<ActionItemOverview> actionItemOverview(std::vector<ArchiveEntry> entries, std::stop_token stop = {});
    // Refuses an empty list ("Choose action items to export.") and then
    // every group whose meeting is no longer exportable.
    std::future<void> validateActionItemExport(std::vector<ActionItemMeetingGroup> groups, std::stop_token stop = {});
    // Writes the Markdown checklist of the groups (days in the user's
    // calendar) to `destination`, checking meetings and destination before
    // writing and again just before the file is moved into place; any
    // failure leaves the destination as it was.
    std::future<void> exportActionItems(std::vector<ActionItemMeetingGroup> groups, std::filesystem::path destination,
                                        std::stop_token stop = {});
    // The meeting check alone: the manifest as it is now.
    std::future<Meeting> actionItemsMeeting(ArchiveEntry entry);

    // --- Collections -------------------------------------------------------

    // Loads `collections.json`, applies the change and saves it; returns
    // the collections as saved. A membership change for a meeting that is
    // not among the live meetings fails with "This meeting is no longer in
    // the archive" and saves nothing. Does not open the catalog.
    virtual std::future<ArchiveCollections> applyCollectionEdit(CollectionChange change);

    // --- Live archive and exports ------------------------------------------

    // Whether `url` lies strictly below `root` and not in its ".trash",
    // comparing standardised paths component by component; no disk access.
    static bool isInLiveArchive(const std::filesystem::path& url, const std::filesystem::path& root);
    // The same for an absolute local path only.
    static bool isLiveArchiveFile(const std::filesystem::path& url, const std::filesystem::path& root);

    // The folder's manifest as it is now, when the folder is a meeting of
    // the live archive (also with symbolic links resolved), still holds the
    // expected meeting and has finished recording. Refusals:
    // "Choose a meeting in the live archive before exporting.", "The
    // meeting at this location has changed. Reload it before exporting.",
    // "Finish recording before exporting this meeting.".
    std::future<Meeting> exportableMeeting(std::filesystem::path folder, std::string meetingID);
    // Refuses destinations inside the library and the catalog's own files
    // (the database and its -wal and -shm files, hard links included).
    std::future<void> validateExportDestination(std::filesystem::path destination);

    // --- Worker logs -------------------------------------------------------

    // The log files of a failed processing job's attempts, sorted by name:
    // regular files `<job id>-<UPPER-CASE UUID>.log` in its meeting's
    // `processing/worker-logs` folder. The folder must lie in the live
    // archive with no symbolic link from the library root down, and its
    // manifest must still name the job's meeting. Reads only.
    std::future<std::vector<std::filesystem::path>> workerLogURLs(ProcessingJob job, std::stop_token stop = {});
    // The job's `worker-logs` folder after those checks.
    std::future<std::filesystem::path> workerLogsFolder(ProcessingJob job, std::stop_token stop = {});

protected:
    // Stop requested by the caller's token or by the service's own
    // (shutdown), as one token that can be handed on.
    class Cancellation {
    public:
        Cancellation(const std::stop_token& caller, const std::stop_token& service);
        Cancellation(const Cancellation&) = delete;
        Cancellation& operator=(const Cancellation&) = delete;
        // Throws `CancellationError` once stop was requested.
        void check() const;
        std::stop_token token() const { return combined_.get_token(); }

    private:
        struct Forward {
            std::stop_source* target;
            void operator()() const { target->request_stop(); }
        };
        std::stop_source combined_;
        std::stop_callback<Forward> caller_;
        std::stop_callback<Forward> service_;
    };

    // Runs `body` on the executor; `body` takes a `const Cancellation&`.
    template <class F>
    auto perform(std::stop_token caller, F body) {
        return executor_.submit([caller = std::move(caller), body = std::move(body)](std::stop_token service) mutable {
            const Cancellation cancellation(caller, service);
            return body(cancellation);
        });
    }

    // On the executor only: the open catalog, opening it on first use.
    Catalog& openCatalog();
    // What users see of an error: the description of ours, else what().
    static std::string descriptionOf(const std::exception& error);

    void refreshNow();
    std::optional<std::string> restoreFromTrashNow(const ArchiveEntry& entry);
    void upsertNow(const Meeting& meeting, const std::filesystem::path& directory);
    std::vector<TranscriptSearchHit> searchNow(std::string_view query, const ArchiveFilter& filter);
    TranscriptCorrectionResult saveTranscriptCorrectionNow(const std::filesystem::path& folder,
                                                           const std::string& transcriptID,
                                                           const std::string& utteranceID, const std::string& text,
                                                           const std::optional<std::string>& speaker,
                                                           bool replacesSpeaker);
    std::filesystem::path moveToTrashNow(const ArchiveEntry& entry);
    ArchiveOrganizationSnapshot loadTrashAndCollectionsNow() const;
    void exportSubtitlesNow(const TranscriptDocument& document, const ArchiveEntry& entry,
                            const std::filesystem::path& destination, const Cancellation& cancellation) const;
    void checkSubtitleSelectionNow(const TranscriptDocument& document, const std::string& encoded,
                                   const ArchiveEntry& entry, const Cancellation& cancellation) const;
    MeetingRenameResult renameNow(const ArchiveEntry& entry, const std::string& title,
                                  const Cancellation& cancellation);
    void saveNoteNow(const MomentMarker& draft, const ArchiveEntry& entry, bool appendingIfMissing) const;
    std::vector<MomentMarker> loadMomentsNow(const ArchiveEntry& entry) const;
    ArchiveCollections applyCollectionEditNow(const CollectionChange& change);
    // Whether `folder` lies strictly below the library root and outside
    // its Trash, as given and with symbolic links resolved.
    bool isLiveMeetingFolder(const std::filesystem::path& folder) const;
    Meeting actionItemsMeetingNow(const ArchiveEntry& entry) const;
    MeetingActionItems actionItemsNow(const ArchiveEntry& entry, const Cancellation& cancellation) const;
    MeetingActionItems rescanActionItemsNow(const ArchiveEntry& entry, const Cancellation& cancellation) const;
    std::vector<std::string> scanActionItemsNow(const std::vector<ArchiveEntry>& entries,
                                                const Cancellation& cancellation) const;
    ActionItemOverview actionItemOverviewNow(const std::vector<ArchiveEntry>& entries,
                                             const Cancellation& cancellation) const;
    void validateActionItemExportNow(const std::vector<ActionItemMeetingGroup>& groups,
                                     const Cancellation& cancellation) const;
    void exportActionItemsNow(const std::vector<ActionItemMeetingGroup>& groups,
                              const std::filesystem::path& destination, const Cancellation& cancellation) const;
    // Runs on the executor after a checklist export's first checks and
    // before its file is written; empty in the application. Tests change
    // the library here to prove that the checks are made again.
    std::function<void()> beforeActionItemExportWrite_;
    Meeting exportableMeetingNow(const std::filesystem::path& folder, const std::string& meetingID) const;
    void validateExportDestinationNow(const std::filesystem::path& destination) const;
    std::vector<std::filesystem::path> workerLogURLsNow(const ProcessingJob& job,
                                                        const Cancellation& cancellation) const;
    std::filesystem::path workerLogsFolderNow(const ProcessingJob& job, const Cancellation& cancellation) const;

private:
    Archive archive_;
    std::filesystem::path url_;
    std::optional<Catalog> catalog_;
    // Last, so that it stops and joins its thread before the state above
    // goes away.
    SerialExecutor executor_;
};

// Whether any UTF-8 byte of `text` is something other than 0-9 or a-f.
bool containsNonLowercaseHexDigit(std::string_view text);
// Whether `path` is a regular file and not a symbolic link, read afresh;
// a read failure (a missing file included) throws `PosixError`.
bool isRegularNonLinkFile(const std::filesystem::path& path);

} // namespace mirvak
