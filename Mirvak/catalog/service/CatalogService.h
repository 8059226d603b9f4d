#pragma once

#include "Mirvak/catalog/ArchiveOrganizationSnapshot.h"
#include "Mirvak/catalog/CollectionChange.h"
#include "Mirvak/catalog/MeetingRenameResult.h"
#include "Mirvak/catalog/TranscriptCorrectionResult.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/DerivedArtifactReview.h"
#include "Mirvak/catalog/MeetingActionItems.h"
#include "Mirvak/catalog/MeetingChapterSnapshot.h"
#include "Mirvak/catalog/MeetingFolderWalk.h"
#include "Mirvak/catalog/ExportedDocument.h"
#include "Mirvak/catalog/ExportFileReplacement.h"
#include "Mirvak/catalog/MeetingAutomationExportFormat.h"
#include "Mirvak/catalog/MeetingEntity.h"
#include "Mirvak/catalog/MeetingSentiment.h"
#include "Mirvak/catalog/PostRecordingRequestPersisting.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Shared.h"
#include "MirvakCore/archive/transcripts/TranscriptSearchHit.h"
#include "MirvakCore/artifacts/ActionItemChange.h"
#include "MirvakCore/artifacts/ActionItemOverview.h"
#include "MirvakCore/artifacts/ClipPlan.h"
#include "MirvakCore/artifacts/MeetingNotesExportSelection.h"
#include "MirvakCore/artifacts/MeetingNotesExportSnapshot.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/detection/ChatMessage.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/processing/SpeakerProfileAppearance.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "MirvakCore/search/ArchiveFilter.h"

#include <filesystem>
#include <functional>
#include <future>
#include <map>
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
class CatalogService : public PostRecordingRequestPersisting {
public:
    explicit CatalogService(Archive archive);
    ~CatalogService() override;
    CatalogService(const CatalogService&) = delete;
    CatalogService& operator=(const CatalogService&) = delete;

    const Archive& archive() const { return archive_; }
    // `catalog.sqlite` in the library's support folder.
    const std::filesystem::path& url() const { return url_; }

    // --- Catalog ------------------------------------------------------------

    // Reconciles the catalog with the meeting folders. Fails when the
    // catalog cannot be opened, and with `CancellationError` when the
    // service ends first (the meetings written so far stay written).
    virtual std::future<void> refresh();
    // Writes the meeting's catalog row after its manifest changed (a rename,
    // a calendar link). Fails when the catalog cannot be opened.
    virtual std::future<void> upsert(Meeting meeting, std::filesystem::path directory);
    // Full-text search of the transcripts, at most 100 hits, best match
    // first. An invalid filter gives no hits without opening the catalog;
    // an empty query gives none either.
    virtual std::future<std::vector<TranscriptSearchHit>> search(std::string query, ArchiveFilter filter);

    // --- Calendar links ------------------------------------------------------

    // Links a finished meeting to a calendar event, or unlinks it, through
    // Archive::setCalendarEvent (its refusals pass through unchanged,
    // nothing written), then updates the meeting's catalog row; catalog
    // trouble is ignored, since the link is stored and the next catalog
    // refresh catches up. Returns the meeting's row as it now stands.
    // Cancelled by `stop` before the manifest is written.
    virtual std::future<ArchiveEntry> setCalendarEvent(std::filesystem::path folder, std::string meetingID,
                                                       std::optional<CalendarEvent> event, bool automatic,
                                                       std::optional<std::string> expectedTitle, bool useEventTitle,
                                                       std::stop_token stop = {});

    // --- Trash ---------------------------------------------------------------

    // Moves the meeting's folder into the Trash and removes its catalog
    // rows; returns the folder's place in the Trash. The catalog is opened
    // first, so an unopenable catalog moves nothing. When the rows cannot be
    // removed, the folder is moved back and the catalog's error thrown; if
    // that move fails too, the meeting stays in the Trash and the error says
    // so.
    virtual std::future<std::filesystem::path> moveToTrash(ArchiveEntry entry);

    // The user's request to process one finished meeting, written into its
    // manifest by the archive (which validates the meeting) with the
    // current time.
    std::future<ArchiveEntry> persistPostRecordingRequest(ArchiveEntry entry,
                                                          std::optional<std::string> summarySettingsFingerprint) override;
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
    virtual std::future<void> saveNote(MomentMarker draft, ArchiveEntry entry, bool appendingIfMissing);
    // The meeting's moments, when its folder still holds it ("The meeting is
    // no longer available at this location.").
    std::future<std::vector<MomentMarker>> loadMoments(ArchiveEntry entry);
    // Every transcript revision of the meeting folder, read on the executor
    // so that it never races a write of the same folder.
    std::future<std::vector<TranscriptDocument>> loadTranscripts(ArchiveEntry entry);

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
    // The same checks, then the Markdown checklist of the groups (days in
    // the user's calendar), for the clipboard.
    std::future<std::string> actionItemChecklist(std::vector<ActionItemMeetingGroup> groups, std::stop_token stop = {});
    // The meeting check alone: the manifest as it is now.
    std::future<Meeting> actionItemsMeeting(ArchiveEntry entry);

    // --- Collections -------------------------------------------------------

    // Loads `collections.json`, applies the change and saves it; returns
    // the collections as saved. A membership change for a meeting that is
    // not among the live meetings fails with "This meeting is no longer in
    // the archive" and saves nothing. Does not open the catalog.
    virtual std::future<ArchiveCollections> applyCollectionEdit(CollectionChange change);

    // Creates a collection named `name` holding the meeting and returns the
    // collections as saved. The meeting must be the finished meeting the
    // entry names, reached from the library root without any symbolic link
    // (`validateNewCollectionMeeting`); an existing `collections.json` must
    // be a regular file. Nothing is written before the last step, so every
    // refusal (and the name rules of `ArchiveCollections::create`) leaves
    // the file as it was.
    std::future<ArchiveCollections> createCollection(std::string name, ArchiveEntry entry,
                                                     std::stop_token stop = {});
    // The meeting check alone. Refusals: "Choose a meeting folder in the
    // live archive." (a relative path or a "." or ".." component), "This
    // meeting is outside the live archive or is in Trash.", "The meeting
    // and archive folders cannot be symbolic links." (the root, a folder on
    // the way down or the meeting folder), "The meeting manifest or
    // collections file is not a regular file or is a symbolic link.", "The
    // meeting at this location has changed. Reload the archive." (empty or
    // other id, start times differing in their whole seconds), "Finish
    // recording before adding this meeting to a new collection.".
    std::future<void> validateNewCollectionMeeting(ArchiveEntry entry, std::stop_token stop = {});
    // Throws "The meeting manifest or collections file is not a regular
    // file or is a symbolic link." unless `file` is a regular file; a
    // missing file throws `PosixError` ENOENT.
    static void requireRegularArchiveFile(const std::filesystem::path& file);

    // --- Notes and moments at the playhead ----------------------------------
    //
    // Each request reads `moments.json`, changes the list and writes it back
    // whole as its last step, so every refusal leaves the file as it was.
    // Between the read and the write another process may write the file;
    // the last writer wins.

    // Adds the requested note at its position, clamped to the recorded
    // length, with title and note trimmed, and returns it as stored. The
    // folder must be a finished meeting of the live archive reached without
    // symbolic links (`noteMeeting`) and `moments.json`, when present, a
    // regular file. The same request again (same id, position and trimmed
    // texts) returns the stored note without writing; the id with other
    // content is refused ("This note was already saved with different
    // content. Reload the meeting before editing it.").
    std::future<MomentMarker> addNote(MomentMarker requested, ArchiveEntry entry, std::stop_token stop = {});
    // Appends an untitled moment at `hostTime` − the entry's hostStart (the
    // host uptime clock, no clamping) to a meeting that may still be
    // recording; returns it. Virtual so that tests can hold a mark back.
    virtual std::future<MomentMarker> markMoment(ArchiveEntry entry, double hostTime, std::stop_token stop = {});
    // Saves an edited title and note. With the marker as the editor first
    // loaded it (`base`), each field this editor did not change keeps what
    // is stored, and a field both changed differently is refused ("This
    // moment changed in another editor. Your draft has been kept. Copy your
    // changes, then reopen the meeting to review its latest text before
    // saving."). A moment that is gone or moved, or a base of another
    // moment, is refused ("This moment was removed or changed. Reload the
    // meeting before editing it.").
    std::future<void> updateMoment(MomentMarker edited, ArchiveEntry entry, std::optional<MomentMarker> base,
                                   std::stop_token stop = {});
    // Removes every moment with the id and saves the list, also when none
    // was removed.
    std::future<void> deleteMoment(std::string id, ArchiveEntry entry, std::stop_token stop = {});
    // The manifest as it is now, when the folder may receive notes: the
    // refusals of `validateNewCollectionMeeting` up to the walk, "A meeting
    // manifest or notes file is not a regular file or is a symbolic link.",
    // "The meeting at this location has changed. Reload the archive.",
    // "Finish recording before adding notes during review.".
    std::future<Meeting> noteMeeting(ArchiveEntry entry, std::stop_token stop = {});
    // The position to store for `requested`: at most 1/60,000 s beyond the
    // recorded length (segment ends of listed sources with a positive
    // duration, up to ten years) and clamped to it. Refused ("Choose a
    // position within the recorded meeting before adding a note.") when
    // negative, not finite, further beyond, or nothing was recorded.
    // `checkCancellation` runs once per segment.
    static double noteOffset(double requested, const Meeting& meeting,
                             const std::function<void()>& checkCancellation = {});
    // Throws "A meeting manifest or notes file is not a regular file or is a
    // symbolic link." unless `file` is a regular file; a missing file throws
    // `PosixError` ENOENT.
    static void requireRegularFile(const std::filesystem::path& file);

    // --- Sentiment ----------------------------------------------------------------

    // The sentiment readings of the revisions on screen: the flagged
    // utterances of each, and a summary over the newest revision with a
    // reading of each source that is not video. A missing reading is
    // normal; one that cannot be read, or belongs to another meeting or
    // track ("The signals belong to a different meeting or track."),
    // becomes "Sentiment signals for revision <id>: <description>" and the
    // rest still counts. Fails only when cancelled.
    std::future<MeetingSentiment> sentiment(ArchiveEntry entry, SharedList<TranscriptDocument> transcripts,
                                            std::stop_token stop = {});

    // --- Speaker profiles ----------------------------------------------------
    //
    // The user's name and avatar for the speakers of one meeting, kept in
    // `speaker-profiles.json` in its folder: a JSON object from profile id
    // (64 hexadecimal digits) to appearance. Transcript revisions are never
    // changed. The folder must be a meeting of the live archive, also with
    // symbolic links resolved, whose manifest still carries the entry's id
    // ("Choose a meeting in the live archive."); the file itself must be a
    // regular file when present ("A saved artifact has an unexpected file
    // type or symbolic link.").

    // Where the meeting's choices are stored, after those checks.
    std::future<std::filesystem::path> speakerProfilesURL(ArchiveEntry entry);
    // The stored choices; none when the file does not exist. The file is
    // accepted or refused as a whole: a bad key is "Invalid meeting speaker
    // profile.", a bad appearance its own error.
    std::future<std::map<std::string, SpeakerProfileAppearance>> speakerProfiles(ArchiveEntry entry);
    // Stores one choice, keeping every other one. Steps: cancellation, the
    // appearance's rules, the meeting's location, the speaker must still be
    // an individual speaker of the current transcripts ("This speaker is no
    // longer attributed in the current transcript."), then the stored file
    // is read (an unusable one is refused and left as it is) and written
    // back whole and atomically.
    std::future<void> saveSpeakerProfile(SpeakerProfileAppearance appearance, std::string speakerKey,
                                         ArchiveEntry entry, std::stop_token stop = {});

    // --- Derived-artifact review -----------------------------------------------

    // Every transcript and summary revision of the meeting that can be
    // trusted, and one problem line per revision that cannot. Reads only.
    // Throws only when the folder is not a meeting of the live archive
    // (also with links resolved: "Choose a meeting in the live archive
    // before reviewing its derived artifacts."), its manifest cannot be
    // read (the reader's error), it now holds another meeting ("The meeting
    // at this location changed. Reload it before reviewing its derived
    // artifacts.") or the caller cancels.
    std::future<DerivedArtifactReview> reviewDerivedArtifacts(ArchiveEntry entry, std::stop_token stop = {});
    // The revisions whose whole correction ancestry is present, of the same
    // meeting and track, and ends at a revision without a parent; each
    // after its parent, otherwise by `createdAt`, then id. Every other
    // revision adds "Transcript revision <id>: <reason>" to `problems`: the
    // revision whose parent is missing or foreign, or that closes a loop,
    // gives that reason; the revisions that descend from it give "Its
    // parent revision has invalid or incomplete ancestry.". Throws only
    // `CancellationError` (`checkCancellation` runs at each step).
    static std::vector<TranscriptDocument> validatedTranscriptLineage(
        const std::vector<TranscriptDocument>& revisions, std::vector<std::string>& problems,
        const std::function<void()>& checkCancellation = {});
    // The checks of one saved summary revision folder of the meeting:
    // folder and `summary.json` real (no links), the document's schema
    // version, id (its folder's name) and meeting, a 64-hexadecimal-digit
    // input fingerprint, the input snapshot present as real files, every
    // input revision of the meeting and one of its tracks, and every claim
    // backed by the inputs. Returns the summary; throws the first failure.
    static SummaryDocument validatedSummaryRevision(const std::filesystem::path& revisionFolder,
                                                    const Meeting& meeting);

    // --- Chapters ---------------------------------------------------------------
    //
    // Every request first checks the meeting (`chaptersMeeting`). The
    // chapters come from the transcripts the screen has loaded, narrowed by
    // `chapterTranscripts`, with the default segmenter; the segmentation
    // stops at its checks when the caller's token asks for it.

    // The saved chapters while they match the newest revision of each
    // source, otherwise new ones with the saved custom titles carried over,
    // saved unless the saved file could not be read (that becomes
    // `problem`) or there are no transcripts.
    std::future<MeetingChapterSnapshot> chapterSnapshot(ArchiveEntry entry, std::vector<TranscriptDocument> transcripts,
                                                        std::stop_token stop = {});
    // Segments again and saves the result with generated titles only: the
    // custom titles are dropped. Cancelled before saving, the old file stays.
    std::future<std::vector<MeetingChapter>> rebuildChapters(ArchiveEntry entry,
                                                             std::vector<TranscriptDocument> transcripts,
                                                             std::stop_token stop = {});
    // Gives one chapter the user's title (`ChapterArtifacts::rename`) and
    // returns the chapters as saved. The chapters are resolved first, as
    // `chapterSnapshot` does, so that the id refers to the chapters of these
    // transcripts; a snapshot with a problem (unreadable saved titles) is
    // refused with that problem's text, leaving the file as it is.
    std::future<std::vector<MeetingChapter>> renameChapter(std::string chapterID, std::string title,
                                                           ArchiveEntry entry,
                                                           std::vector<TranscriptDocument> transcripts,
                                                           std::stop_token stop = {});
    // The manifest as it is now, when the folder lies in the live archive
    // (also with links resolved), still holds the entry's meeting and has
    // finished recording. Refusals: "Choose a meeting in the live archive
    // to see its chapters.", "The meeting at this location changed. Reload
    // it to see its chapters.", "Chapters are available after the recording
    // finishes.".
    std::future<Meeting> chaptersMeeting(ArchiveEntry entry, std::stop_token stop = {});
    // The transcripts of this meeting whose source is not video, in input
    // order; several revisions of a source may remain.
    static std::vector<TranscriptDocument> chapterTranscripts(const std::vector<TranscriptDocument>& transcripts,
                                                              const Meeting& meeting);

    // --- Meeting notes export ------------------------------------------------------

    // Everything the notes document of the meeting can hold, after the export
    // precondition (whose refusals are the only errors besides cancellation):
    // moments, the newest revision of each track (in the order of the
    // manifest's sources), chapters computed without saving, the newest
    // general summary (the only one validated) with the revisions it was
    // made from, and the visible
    // action items. A section that cannot be read stays empty with a problem
    // text: "Saved notes could not be read: …", "Transcripts could not be
    // read: …", "The summary could not be read: …", "Action items could not
    // be read: …". Chapters that cannot be made are left out silently.
    std::future<MeetingNotesExportSnapshot> notesExportSnapshot(ArchiveEntry entry, std::stop_token stop = {});
    // Renders the chosen sections and saves them at `destination` through the
    // protected replacement, proving before rendering and again just before
    // the file is moved into place that the meeting is still exportable and
    // the destination acceptable. "Reload the meeting before exporting it."
    // for a snapshot without its folder. Any failure leaves the destination
    // as it was.
    std::future<void> exportNotes(MeetingNotesExportSnapshot snapshot, MeetingNotesExportSelection selection,
                                  std::filesystem::path destination, std::stop_token stop = {});
    // Every saved summary of the folder, oldest first, each validated against
    // the input snapshot of the job that made it; the first failure fails
    // the call. Writes nothing.
    std::future<std::vector<SummaryDocument>> validatedSummaries(std::filesystem::path folder);
    // Refuses a `transcripts` or `summaries` folder that is not a real
    // folder ("Saved revisions must be folders inside the meeting.") and a
    // revision (names beginning with "." are skipped) that is not a real
    // folder holding the regular file `fileName` ("A saved revision has an
    // invalid file or symbolic link."); a missing folder passes, other read
    // errors are passed on.
    static void validateSavedRevisionFolders(const std::filesystem::path& folder, std::string_view fileName);

    // The automation actions' documents of the meeting with the id (after
    // `liveArchiveEntry`): the transcripts' texts, utterances joined by a
    // line feed and tracks by two ("This meeting has no transcript yet.
    // Request transcription and try again after processing finishes."); the
    // summary as Markdown ("This meeting has no summary yet. Request
    // summarization and try again after processing finishes."); the notes
    // file of every section with content (a meeting with none: "This
    // meeting has nothing to export yet: …"), or the WebVTT file of a
    // meeting with exactly one track (none: the transcript text's refusal;
    // several: "WebVTT export requires one transcript track. Use meeting
    // notes for multiple tracks."). A problem text of the snapshot is
    // thrown as it stands.
    std::future<std::string> transcriptText(std::string meetingID, std::stop_token stop = {});
    std::future<std::string> summaryText(std::string meetingID, std::stop_token stop = {});
    std::future<ExportedDocument> exportDocument(std::string meetingID, MeetingAutomationExportFormat format,
                                                 std::stop_token stop = {});

    // --- Chat messages --------------------------------------------------------

    // The chat captured for the meeting, sorted by offset (equal offsets in
    // file order), also while it is still recording; lines of other
    // meetings are left out. Refused when the folder now holds another
    // meeting ("The meeting is no longer available at this location.").
    std::future<std::vector<ChatMessage>> chatMessages(ArchiveEntry entry, std::stop_token stop = {});

    // --- Meeting lookup and query ---------------------------------------------

    // The meeting of the live archive with the id, after the export
    // precondition. Unreadable manifests elsewhere do not hide it; when the
    // id is not among the readable meetings, the first unreadable one's
    // error is thrown, else "This meeting is no longer in the live
    // archive.".
    std::future<ArchiveEntry> liveArchiveEntry(std::string meetingID, std::stop_token stop = {});
    // Finished meetings that started between `from` and `through` (both
    // inclusive; "The start date must be before the end date." when from
    // is later), newest first, equal starts by id. A query that is not
    // blank keeps the meetings whose title contains it (case and accents
    // ignored) or that are among the first 100 full-text hits; a blank one
    // keeps all and does not open the catalog. Unreadable meetings are
    // skipped; a flag whose revision test fails is false.
    std::future<std::vector<MeetingEntity>> meetings(std::string query, std::optional<Date> from,
                                                     std::optional<Date> through, std::stop_token stop = {});
    // Whether the first saved revision folder of `kindFolder` (by name,
    // hidden ones left out) is a real folder holding the regular file
    // `fileName`. False when `kindFolder` does not exist or holds no
    // revision; a damaged first revision throws (the errors of
    // `requireArtifactItem`).
    static bool hasSavedRevision(const std::filesystem::path& kindFolder, std::string_view fileName);
    // The checks a clip export repeats just before its file is moved into
    // place: the export precondition of the entry and the destination check.
    std::future<void> validateClipExport(ArchiveEntry entry, std::filesystem::path destination,
                                         std::stop_token stop = {});
    // Puts the rendered clip into the export's temporary file (which exists
    // and is empty): a rename, or across file systems a copy into that very
    // file, opened without following a link; the rendered file then stays.
    // Failures throw `PosixError`.
    static void moveRenderedClip(const std::filesystem::path& rendered, const std::filesystem::path& temporary);
    // A clip export's first checks and its plan, in turn with the service's
    // other work: the destination check, a stop, then the meeting as it is
    // now (`exportableMeeting` of the entry's folder and id) planned for the
    // range, format and microphone (`ClipPlanner::plan`, its errors passed
    // on). Writes nothing.
    std::future<ClipPlan> planClipExport(ArchiveEntry entry, std::filesystem::path destination, ClipTimeRange range,
                                         ClipFormat format, std::optional<std::string> microphoneID,
                                         std::stop_token stop = {});
    // A clip export's last step, in turn with the service's other work: a
    // stop, the destination check, then the protected replacement
    // (`replaceExportFile`) whose checks are `validateClipExport`'s plus
    // that the destination is still what it was when the user chose it
    // (`identityWhenChosen`, none for a free name; else "The export
    // destination changed while saving. …"), and whose content is the
    // rendered file moved in (`moveRenderedClip`). Any failure leaves the
    // destination as it was.
    std::future<void> saveRenderedClip(ArchiveEntry entry, std::filesystem::path rendered,
                                       std::filesystem::path destination,
                                       std::optional<ExportFileIdentity> identityWhenChosen, std::stop_token stop = {});

    // --- Live archive and exports ------------------------------------------

    // Whether `url` lies strictly below `root` and not in its ".trash",
    // comparing standardised paths component by component; no disk access.
    static bool isInLiveArchive(const std::filesystem::path& url, const std::filesystem::path& root);
    // The same for an absolute local path only.
    static bool isLiveArchiveFile(const std::filesystem::path& url, const std::filesystem::path& root);

    // The refusals of `walkToMeetingFolder`, in its callers' words.
    using FolderWalkMessages = MeetingFolderWalk::Messages;
    // Checks `folder` against the library `root` and walks from the
    // standardised root down to it one component at a time, calling
    // `checkCancellation` (which throws to stop) before each step: every
    // step must be a real folder, not a symbolic link. Returns the folder
    // as walked (standardised). A step that cannot be read throws
    // `PosixError`. Touches no state, so other services that trust a
    // meeting folder only after this walk call it from their own threads;
    // one that walks to many folders keeps a `MeetingFolderWalk` instead.
    static std::filesystem::path walkToMeetingFolder(const std::filesystem::path& root,
                                                     const std::filesystem::path& folder,
                                                     const FolderWalkMessages& messages,
                                                     const std::function<void()>& checkCancellation);

    // The folder's manifest as it is now, when the folder is a meeting of
    // the live archive (also with symbolic links resolved), still holds the
    // expected meeting and has finished recording. Refusals:
    // "Choose a meeting in the live archive before exporting.", "The
    // meeting at this location has changed. Reload it before exporting.",
    // "Finish recording before exporting this meeting.".
    std::future<Meeting> exportableMeeting(std::filesystem::path folder, std::string meetingID);
    // The folder's manifest as it is now, read in turn with the service's
    // other work (a recording's manifest is rewritten while it runs).
    std::future<Meeting> readManifest(std::filesystem::path folder);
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

    void refreshNow(std::stop_token stop = {});
    std::optional<std::string> restoreFromTrashNow(const ArchiveEntry& entry);
    void upsertNow(const Meeting& meeting, const std::filesystem::path& directory);
    ArchiveEntry setCalendarEventNow(const std::filesystem::path& folder, const std::string& meetingID,
                                     const std::optional<CalendarEvent>& event, bool automatic,
                                     const std::optional<std::string>& expectedTitle, bool useEventTitle,
                                     const Cancellation& cancellation);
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

    // `walkToMeetingFolder` below this service's library root.
    std::filesystem::path walkToMeetingFolder(const std::filesystem::path& folder,
                                              const FolderWalkMessages& messages,
                                              const Cancellation& cancellation) const;

    ArchiveCollections createCollectionNow(const std::string& name, const ArchiveEntry& entry,
                                           const Cancellation& cancellation) const;
    void validateNewCollectionMeetingNow(const ArchiveEntry& entry, const Cancellation& cancellation) const;
    MomentMarker addNoteNow(const MomentMarker& requested, const ArchiveEntry& entry,
                            const Cancellation& cancellation) const;
    MomentMarker markMomentNow(const ArchiveEntry& entry, double hostTime) const;
    void updateMomentNow(const MomentMarker& edited, const ArchiveEntry& entry,
                         const std::optional<MomentMarker>& base) const;
    void deleteMomentNow(const std::string& id, const ArchiveEntry& entry) const;
    Meeting noteMeetingNow(const ArchiveEntry& entry, const Cancellation& cancellation) const;
    // The location of `speaker-profiles.json` after the live-archive checks.
    std::filesystem::path speakerProfilesURLNow(const ArchiveEntry& entry) const;
    std::map<std::string, SpeakerProfileAppearance> speakerProfilesNow(const ArchiveEntry& entry) const;
    void saveSpeakerProfileNow(const SpeakerProfileAppearance& appearance, const std::string& speakerKey,
                               const ArchiveEntry& entry, const Cancellation& cancellation) const;
    DerivedArtifactReview reviewDerivedArtifactsNow(const ArchiveEntry& entry,
                                                    const Cancellation& cancellation) const;
    // Runs on the executor before each transcript and summary revision of a
    // derived-artifact review; empty in the application. Tests cancel a
    // review half-way here.
    std::function<void()> beforeArtifactReviewRevision_;
    MeetingSentiment sentimentNow(const ArchiveEntry& entry, const std::vector<TranscriptDocument>& transcripts,
                                  const Cancellation& cancellation) const;
    MeetingNotesExportSnapshot notesExportSnapshotNow(const ArchiveEntry& entry,
                                                      const Cancellation& cancellation) const;
    void exportNotesNow(const MeetingNotesExportSnapshot& snapshot, const MeetingNotesExportSelection& selection,
                        const std::filesystem::path& destination, const Cancellation& cancellation) const;
    static std::vector<SummaryDocument> validatedSummariesNow(const std::filesystem::path& folder);
    std::string transcriptTextNow(const std::string& meetingID, const Cancellation& cancellation) const;
    std::string summaryTextNow(const std::string& meetingID, const Cancellation& cancellation) const;
    ExportedDocument exportDocumentNow(const std::string& meetingID, MeetingAutomationExportFormat format,
                                       const Cancellation& cancellation) const;
    // Runs on the executor after a notes export's first checks and before
    // its file is written; empty in the application. Tests change the
    // library here to prove that the checks are made again.
    std::function<void()> beforeNotesExportWrite_;
    Meeting chaptersMeetingNow(const ArchiveEntry& entry, const Cancellation& cancellation) const;
    MeetingChapterSnapshot chapterSnapshotNow(const ArchiveEntry& entry,
                                              const std::vector<TranscriptDocument>& transcripts,
                                              const Cancellation& cancellation) const;
    std::vector<MeetingChapter> renameChapterNow(const std::string& chapterID, const std::string& title,
                                                 const ArchiveEntry& entry,
                                                 const std::vector<TranscriptDocument>& transcripts,
                                                 const Cancellation& cancellation) const;
    std::vector<MeetingChapter> rebuildChaptersNow(const ArchiveEntry& entry,
                                                   const std::vector<TranscriptDocument>& transcripts,
                                                   const Cancellation& cancellation) const;
    std::vector<ChatMessage> chatMessagesNow(const ArchiveEntry& entry, const Cancellation& cancellation) const;
    ArchiveEntry liveArchiveEntryNow(const std::string& meetingID) const;
    std::vector<MeetingEntity> meetingsNow(const std::string& query, const std::optional<Date>& from,
                                           const std::optional<Date>& through, const Cancellation& cancellation);
    void validateClipExportNow(const ArchiveEntry& entry, const std::filesystem::path& destination) const;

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
