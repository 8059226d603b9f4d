#pragma once

#include "MirvakCore/processing/ProcessingExecutables.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class Catalog;
class ChildProcess;
class Meeting;
class ProcessingControl;
struct ProcessingJob;
struct Segment;
struct TranscriptDocument;
struct TranscriptUtterance;

// Runs one transcription job inside the processing worker: turns the
// committed segments of one source into one machine transcript revision,
// publishes it under the job's lease and indexes it for search.
//
// The engine is the one the job was planned for, told by its model text:
// the on-device model folder (the speech helper in batch mode), a Parakeet
// model manifest "parakeet-model.json" (the user's Python runtime running
// the shipped script), or any other file (a whisper-compatible tool, run
// once per segment). Helpers are started through the helper supervisor
// and spoken to through files in the attempt's work folder
// `processing/work/<job id>-<lease token>/`: ready.json, then per segment
// input.wav + request.json {"sequence": n} → output.json (whisper-style,
// carrying the same sequence), and stop.json at the end. The on-device
// helper also gets the audio of the segments that adjoin the current one
// without a gap (before.wav, after.wav, named in the request), so that a
// sentence across a cut is recognised whole, and is told which request's
// audio ends with the source's last segment ("last"), where the
// recording stopped and so a sentence ends. Each segment is
// checked against its recorded digest and converted to 16 kHz mono 16-bit
// WAV with ffmpeg first. The work folder is removed at the end of every
// attempt that made it.
//
// Publication: the revision (id = job id) and, when the meeting's speaker
// events change its speakers, a speaker revision (id = job id +
// "-speakers", its parent the job id) are saved inside the catalog's
// transaction that marks the job succeeded, and only while this attempt
// still holds the lease. A worker that dies inside it leaves them saved
// but the job unrecorded: the next attempt publishes them again without
// transcribing, and a job the catalog ends as failed has them withdrawn
// (`Catalog::claimJob`, `failJob`). The same publication saves the
// meeting's `namedRevisions`, so that a name read in this track is
// written so in the tracks published before it, whichever finished first;
// publications are serialised by the catalog, so two jobs finishing
// together still see each other's revisions. The speaker revision and the
// named ones are written under the meeting's write lock
// (TranscriptArtifacts::WriteLock), which a user's correction holds too:
// each is built on what is still the newest revision of its track, and a
// track the user corrected meanwhile is left as the user left it. Each
// named track's revisions are indexed afterwards. Problems after the
// revision is safe never fail the job: they are returned as a warning
// text, which is also stored on the completed job.
//
// Every refusal is `CatalogError` (invalid) with a fixed text; a stop of
// the worker arrives as `ProcessingInterrupted`. Runs on the worker's job
// thread; children run under `control`.
class TranscriptionProcessor {
public:
    // Applies the meeting's speaker events to a copy of the new revision;
    // false when they could not be read or applied (the copy unchanged,
    // the warning file written).
    using Attribution = std::function<bool(TranscriptDocument& copy, const std::filesystem::path& directory,
                                           std::string_view sourceKind)>;

    // `supervisor` and `helper` default to the running executable;
    // `attribution` to the meeting's speaker-events sidecar.
    TranscriptionProcessor(std::shared_ptr<ProcessingControl> control, ProcessingExecutables executables,
                           std::optional<std::filesystem::path> supervisor = std::nullopt,
                           std::optional<std::filesystem::path> helper = std::nullopt,
                           Attribution attribution = {});

    // The whole job. Returns the warning text, if any; on return the job
    // is succeeded in the catalog.
    std::optional<std::string> run(const ProcessingJob& job, Catalog& catalog);

    // Brings the catalog's search index up to date with the saved revisions
    // of the job's source. Returns the warning text on trouble (never
    // throws).
    static std::optional<std::string> indexPublishedTranscript(const ProcessingJob& job, Catalog& catalog,
                                                               const std::filesystem::path& directory);

    // Stable sort by start: equal starts keep the order collected.
    static void orderUtterances(std::vector<TranscriptUtterance>& utterances);
    // The collected utterances of a source as the job publishes them:
    // ordered (`orderUtterances`) and, when `model` (the job's model text)
    // is the on-device model, written as sentences with the names of the
    // library of the meeting folder `directory`
    // (`TranscriptCasing::forMeeting`).
    static void finishUtterances(std::string_view model, const std::filesystem::path& directory,
                                 std::vector<TranscriptUtterance>& utterances);
    // The revisions that write into a meeting's tracks the names the word
    // list does not know that any of its `revisions` (all of them, as
    // TranscriptArtifacts::loadAll lists them) reads as names
    // (TranscriptCasing::unlistedNamesRead, writeNames): a track cased
    // before another track was saved may hold in lower case a name that
    // one reads as a name. Only a track whose latest revision is what the
    // on-device recogniser wrote gets one: its lineage leads to a machine
    // revision of the on-device model through speaker revisions alone (a
    // user correction anywhere keeps the track as the user left it), and
    // it carries no diarization evidence (relabelling writes such a
    // revision again from its plain parent's passages). Each is a copy of
    // that latest revision with the names written, its child, with the id
    // `namesRevisionID` of its id (SHA-256 of "<its id>:names"), which is
    // how readers tell it apart from its parent, created now but at least a second after
    // it in whole seconds, so that readers ordering by creation time find
    // it last. A track with nothing to write gets none.
    static std::vector<TranscriptDocument> namedRevisions(const std::vector<TranscriptDocument>& revisions);

private:
    struct Collected;

    std::optional<std::string> publishNew(const ProcessingJob& job, Catalog& catalog, const Meeting& meeting,
                                          const std::filesystem::path& directory, Collected collected);
    std::optional<std::string> publishExisting(const ProcessingJob& job, Catalog& catalog,
                                               const std::filesystem::path& directory,
                                               const TranscriptDocument& saved,
                                               const std::optional<TranscriptDocument>& speakers,
                                               bool speakersUnusable);
    void runHelper(const ProcessingJob& job, const std::filesystem::path& directory, const std::filesystem::path& work,
                   const std::vector<Segment>& segments, Collected& collected, bool parakeet);
    // `withContext`: the on-device helper, which takes the adjoining
    // segments' audio with each request.
    void segmentLoop(const ProcessingJob& job, const std::filesystem::path& directory,
                     const std::filesystem::path& work, const std::vector<Segment>& segments, Collected& collected,
                     ChildProcess* helper, bool withContext);
    void waitForFile(const std::filesystem::path& file, ChildProcess& helper);
    // Saves the meeting's `namedRevisions`; inside the job's publication,
    // under the meeting's write lock, which the caller holds.
    // Returns their sources; a failure is a warning (`problem`), never the
    // job's, and leaves the revisions saved before it.
    static std::vector<std::string> nameTracks(const std::filesystem::path& directory,
                                               std::optional<std::string>& problem);
    // Indexes the saved revisions of each of `sources` but the job's own
    // (`indexPublishedTranscript` does that); the warning text on trouble.
    static std::optional<std::string> indexNamedTracks(const ProcessingJob& job, Catalog& catalog,
                                                       const std::filesystem::path& directory,
                                                       const std::vector<std::string>& sources);
    // Brings the catalog's search index up to date with the saved
    // revisions of one source of the job's meeting; never throws.
    static std::optional<std::string> indexSource(const ProcessingJob& job, const std::string& sourceID,
                                                  Catalog& catalog, const std::filesystem::path& directory);
    // Records the warning on the completed job and returns the text to show.
    static std::string recordWarning(const ProcessingJob& job, Catalog& catalog, const std::string& warning);

    std::shared_ptr<ProcessingControl> control_;
    ProcessingExecutables executables_;
    std::optional<std::filesystem::path> supervisor_;
    std::optional<std::filesystem::path> helper_;
    Attribution attribution_;
};

} // namespace mirvak
