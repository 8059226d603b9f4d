#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/processing/ProcessingPlanner.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class Catalog;
struct ProcessingRequest;

// Turns a chosen set of transcript revisions of one meeting into a queued
// summary job whose input can never drift, and loads that input back when
// the job runs.
//
// Files in the meeting folder:
//   processing/summary-inputs/<fingerprint>.json  the input snapshot: the
//       revisions exactly as given (order kept), written like every stored
//       document, once, and never rewritten
//   processing/requests/<job id>.json             the job's request, written
//       once when absent (ProcessingPlanner::recordRequest)
// A job whose snapshot was edited, removed or names another meeting cannot
// load its input and fails; the snapshot is never repaired.
//
// Stateless; every function may run on any thread and blocks on files and
// the catalog. Files are written atomically and never rewritten, so two
// planners of the same input write identical files; the catalog serialises
// the queue. Refusals are CatalogError::invalid; errors of the evidence
// builder, the relocation marker, the file system, JSON and the catalog
// pass on unchanged. When `enqueue` fails after writing the snapshot, the
// snapshot stays (valid for a later attempt); when it fails after queuing,
// the job stays queued and only the request copy may be missing.
struct SummaryPlanner {
    // The request's `sourceID` of a summary of all given revisions.
    static constexpr std::string_view allTranscriptsSourceID = "all-transcripts";
    // The request's `sourceID` of a summary of one speaker's passages
    // begins with this, followed by the speaker profile id.
    static constexpr std::string_view speakerSourcePrefix = ProcessingPlanner::speakerSummarySourcePrefix;
    static constexpr std::int64_t defaultAttempts = 3;
    static constexpr std::string_view inputsFolderName = "summary-inputs";

    // <directory>/processing/summary-inputs.
    static std::filesystem::path inputsDirectory(const std::filesystem::path& directory);

    // The profile id of a speaker-scoped request: everything after
    // "speaker:" (possibly empty); none for any other source.
    static std::optional<std::string> speakerProfileID(const ProcessingRequest& request);

    // The input fingerprint: SHA-256 (64 lower-case hex digits) of the
    // revisions sorted by id as compact JSON with sorted keys, then the
    // prompt version, then (with a profile) a line feed and
    // "speaker:<id>". The revisions must make valid evidence and, with a
    // profile, hold only that speaker's passages
    // (SpeakerReview::validateScope, which refuses any other passage with
    // "Speaker summary contains passages outside its attributed
    // speaker."); throws "Summary needs transcripts" for none.
    static std::string fingerprint(const std::vector<TranscriptDocument>& documents, std::string_view promptVersion,
                                   const std::optional<std::string>& speakerProfileID = std::nullopt);

    // The revisions to summarise after speakers were merely relabelled:
    // each chosen revision that relabels an earlier speaker run of the same
    // diarization (DiarizationRules::relabelOrigin, among the candidates
    // by id, the first of an id kept) is replaced by that run, but only
    // when a summary input of the runs exists already; otherwise the chosen
    // revisions come back as they are.
    static std::vector<TranscriptDocument> preferringSummarizedSpeakerRuns(
        const std::vector<TranscriptDocument>& chosen, const std::vector<TranscriptDocument>& candidates,
        const std::filesystem::path& directory);

    // Snapshots the input, queues the summary job (prompt "summary/4",
    // language "auto", the folder's relocation identity when it has one)
    // and records its request; returns the job id. Queuing the same input
    // again finds the same job and leaves both files as they are; an
    // existing snapshot is checked with `loadInput` first, never replaced.
    // An attempt limit of 3 is not stored in the request.
    static std::string enqueue(const std::vector<TranscriptDocument>& documents,
                               const std::filesystem::path& directory, const std::string& model,
                               const std::string& modelFingerprint, Catalog& catalog,
                               std::int64_t maxAttempts = defaultAttempts,
                               const std::optional<std::string>& speakerProfileID = std::nullopt);

    // The snapshot's revisions in file order, proved to be the job's input:
    // "Invalid summary input identity" for a request of another kind or a
    // fingerprint that is not 64 hexadecimal digits; "Summary transcript
    // snapshot changed" when the revisions no longer give the request's
    // fingerprint (with its prompt version, "summary/4" when it has none)
    // or name another meeting.
    static std::vector<TranscriptDocument> loadInput(const ProcessingRequest& request);

    // The meeting a summary request is about, read from its folder, when it
    // may be summarised: "Transcription is disabled for this meeting." when
    // the meeting forbids it; "Summary waits for a finished meeting" when the
    // folder holds another meeting or one that is neither finalized nor
    // incomplete.
    static Meeting summarizedMeeting(const ProcessingRequest& request);
};

} // namespace mirvak
