/*
 * Turns the recorded audio of one source into a transcript revision and publishes it under the
 * job's lease. A revision saved by an earlier attempt is published as it stands; otherwise the
 * segments go through ffmpeg and then through either one whisper run each or a helper process that
 * stays up for the whole job. The helper is driven through files in the work folder: it announces
 * itself, answers numbered requests and is told to stop. The collected utterances are ordered,
 * cased where the recogniser needs it, given speakers in a second revision and saved, after which
 * names are written into other tracks. Trouble after the transcript is saved, with speakers, names
 * or the search index, becomes a warning and does not fail the job.
 */
#include "Mirvak/processing/TranscriptionProcessor.h"

#include "MirvakCore/processing/ProcessingWorkFolder.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/SpeakerAttribution.h"
#include "MirvakCore/processing/WhisperOutput.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr double shutdownGrace = 5;
// The pause between two looks for a helper's file, and so about the most it adds to each answer.
constexpr auto filePoll = std::chrono::milliseconds(10);
constexpr const char* helperStopped = "Parakeet worker stopped before producing its result";

// Throws when the file cannot be opened; an empty file gives an empty string.
std::string readWhole(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        throw PosixError(errno, file.string(), "open");
    }
    std::ostringstream contents;
    contents << input.rdbuf();
    return contents.str();
}

// A helper that ended with a failure status before answering: its exit
// status and log tell more than "stopped before producing its result".
struct HelperFailed {};

// Tells whether attribution changed anything. Just the utterances count, so a copy that differs in
// other fields is still the same.
bool sameUtterances(const TranscriptDocument& a, const TranscriptDocument& b) { return a.utterances == b.utterances; }

// True when `next` starts where `segment` ends (within 0.1 s, less than the
// shortest word), so that its audio continues the segment's.
bool adjoins(const Segment& segment, const Segment& next) {
    // The difference is absolute, so a small overlap counts as well as a small gap. For a segment
    // from 60 to 90 s, a next one at 90.08 or 89.95 adjoins it and one at 90.25 does not.
    return std::fabs(next.start - (segment.start + segment.duration)) <= 0.1;
}

// A machine revision of the on-device recogniser, cased as the job cases
// its passages.
bool isOnDeviceMachineRevision(const TranscriptDocument& revision) {
    // A root revision written by a job: no parent and no origin. The engine version must be the
    // current one, so text from another version of the recogniser is not counted.
    return !revision.parentVersionID && !revision.revisionOrigin && revision.processingJobID &&
           revision.model == OnDeviceSpeechModel::folderName &&
           revision.engineVersion == OnDeviceSpeechModel::engineVersion();
}

// Whether `latest` is what the on-device recogniser wrote: its lineage
// leads to an on-device machine revision through speaker revisions alone.
bool isOnDeviceText(const TranscriptDocument& latest, const std::map<std::string, const TranscriptDocument*>& byID) {
    const TranscriptDocument* current = &latest;
    // Remembers the ids already passed, so that a lineage leading back to itself ends in false and
    // not in an endless loop.
    std::set<std::string> visited{latest.id};
    while (current->parentVersionID) {
        using Origin = TranscriptDocument::RevisionOrigin;
        // A parent without an origin passes as well. That is how namedRevisions leaves a copy of a
        // machine revision: it sets the parent and keeps the absent origin.
        if (current->revisionOrigin && *current->revisionOrigin != Origin::speakerAttribution) {
            return false;
        }
        const auto parent = byID.find(*current->parentVersionID);
        // A parent that is not in the list leaves the lineage unproven, which counts as not
        // on-device.
        if (parent == byID.end() || !visited.insert(parent->first).second) {
            return false;
        }
        current = parent->second;
    }
    // The walk has reached a revision without a parent, and that root decides.
    return isOnDeviceMachineRevision(*current);
}

// Whether a listed revision of the meeting names `id` as its parent. A
// listing that cannot be read has let no writer build on anything.
bool builtOn(const fs::path& directory, const std::string& id) {
    std::vector<TranscriptDocument> revisions;
    try {
        revisions = TranscriptArtifacts::loadAll(directory);
    } catch (const std::exception&) {
        return false;
    }
    return std::any_of(revisions.begin(), revisions.end(),
                       [&](const TranscriptDocument& revision) { return revision.parentVersionID == id; });
}

// Joins warnings into one text with a space between them; with nothing to add, the warning stays
// as it was, absent included.
void appendWarning(std::optional<std::string>& warning, const std::optional<std::string>& more) {
    if (more) {
        warning = warning ? *warning + " " + *more : *more;
    }
}

} // namespace

// What the segments have given so far. The language starts as the requested one and is replaced by
// what the first segment reports.
struct TranscriptionProcessor::Collected {
    std::vector<TranscriptUtterance> utterances;
    std::string language;
};

// Absent paths for the supervisor and helper mean the running application's own executable, chosen
// in runHelper. An empty attribution function is replaced here, so publishNew can call it without
// a test.
TranscriptionProcessor::TranscriptionProcessor(std::shared_ptr<ProcessingControl> control,
                                               ProcessingExecutables executables, std::optional<fs::path> supervisor,
                                               std::optional<fs::path> helper, Attribution attribution)
    : control_(std::move(control)), executables_(std::move(executables)), supervisor_(std::move(supervisor)),
      helper_(std::move(helper)), attribution_(attribution ? std::move(attribution) : applySpeakerAttribution) {}

// Stable, so utterances that start at the same moment keep the order in which they were collected.
void TranscriptionProcessor::orderUtterances(std::vector<TranscriptUtterance>& utterances) {
    std::stable_sort(utterances.begin(), utterances.end(),
                     [](const TranscriptUtterance& a, const TranscriptUtterance& b) { return a.start < b.start; });
}

void TranscriptionProcessor::finishUtterances(std::string_view model, const fs::path& directory,
                                              std::vector<TranscriptUtterance>& utterances) {
    // Sorted before the casing, which then gets the utterances in the order they were spoken.
    orderUtterances(utterances);
    if (OnDeviceSpeechModel::isModel(model)) {
        // The recogniser hears lower-case words without punctuation; the
        // transcript holds them as sentences, named as the library names
        // its people.
        TranscriptCasing::forMeeting(directory).apply(utterances);
    }
}

// Builds, without saving, a child for the newest revision of each source in which one of the names
// could be written. The revisions must come oldest first, because the last one of a source is
// taken as its newest.
std::vector<TranscriptDocument>
TranscriptionProcessor::namedRevisions(const std::vector<TranscriptDocument>& revisions) {
    std::vector<TranscriptDocument> named;
    const std::vector<std::string> names = TranscriptCasing::unlistedNamesRead(revisions);
    if (names.empty()) {
        return named;
    }
    std::map<std::string, const TranscriptDocument*> byID;
    std::map<std::string, const TranscriptDocument*> latest; // by source
    // The maps hold pointers into the caller's list, which outlives them. A later revision of the
    // same source overwrites the earlier one.
    for (const TranscriptDocument& revision : revisions) {
        byID.emplace(revision.id, &revision);
        latest[revision.sourceID] = &revision;
    }
    for (const auto& [sourceID, revision] : latest) {
        // Diarized revisions are left alone, and so is text that a person or another recogniser
        // may have shaped.
        if (revision->diarization || !isOnDeviceText(*revision, byID)) {
            continue;
        }
        TranscriptDocument copy = *revision;
        // Without a change there is no child, so running this again does not pile up equal
        // revisions.
        if (!TranscriptCasing::writeNames(EnglishWordList::system(), names, copy.utterances)) {
            continue;
        }
        // The id is derived from the parent's, so the same parent leads to the same id on a
        // repeated attempt.
        copy.id = namesRevisionID(revision->id);
        copy.parentVersionID = revision->id;
        // Whole seconds, and at least one later than the parent even when the clock is behind. A
        // parent made at 100.7 and a clock at 100.9 give 101; a clock at 250.3 gives 250.
        copy.createdAt = Date{std::max(std::floor(Date::now().secondsSince1970),
                                       std::floor(revision->createdAt.secondsSince1970) + 1)};
        named.push_back(std::move(copy));
    }
    return named;
}

// Runs inside the publication callback, where an exception would endanger the job's own
// transcript, so a failure is reported through `problem`. Sources saved before the failure are
// still returned and get indexed.
std::vector<std::string> TranscriptionProcessor::nameTracks(const fs::path& directory,
                                                            std::optional<std::string>& problem) {
    std::vector<std::string> sources;
    try {
        // The caller holds the meeting's write lock: each named revision
        // is the child of what is still the newest of its track.
        for (const TranscriptDocument& named : namedRevisions(TranscriptArtifacts::loadAll(directory))) {
            TranscriptArtifacts::save(named, directory);
            sources.push_back(named.sourceID);
        }
    } catch (const std::exception& error) {
        problem = "Transcription preserved. Names in the meeting's other transcripts could not be written: " +
                  describe(error);
    }
    return sources;
}

std::optional<std::string> TranscriptionProcessor::indexNamedTracks(const ProcessingJob& job, Catalog& catalog,
                                                                    const fs::path& directory,
                                                                    const std::vector<std::string>& sources) {
    std::optional<std::string> warning;
    for (const std::string& sourceID : sources) {
        // The job's own source is left out because indexPublishedTranscript has already indexed it
        // with its full lineage.
        if (sourceID != job.request.sourceID) {
            appendWarning(warning, indexSource(job, sourceID, catalog, directory));
        }
    }
    return warning;
}

std::optional<std::string> TranscriptionProcessor::run(const ProcessingJob& job, Catalog& catalog) {
    // The token is dereferenced further down, both for the work folder and for publication, on the
    // strength of this check.
    if (job.request.kind != ProcessingKind::transcription || !job.leaseToken) {
        throw CatalogError::invalid("Invalid transcription lease");
    }
    control_->waitWhilePaused();
    const fs::path directory = job.request.directory;
    const Meeting meeting = Archive::read(directory);
    if (!meeting.permitsTranscription()) {
        throw CatalogError::invalid("Transcription is disabled for this meeting.");
    }
    if (meeting.id() != job.request.meetingID) {
        throw CatalogError::invalid("Meeting identity changed");
    }
    const std::vector<Segment> segments = ProcessingPlanner::segments(meeting, job.request.sourceID);
    // Computed from the segments the meeting lists now, so a recording that changed after queueing
    // is refused instead of being transcribed under the old fingerprint.
    if (ProcessingPlanner::fingerprint(segments) != job.request.inputFingerprint) {
        throw CatalogError::invalid("Committed inputs changed; schedule a new job");
    }
    // Comes before either way of publishing, so the catalog knows the meeting when its transcript
    // is recorded and indexed.
    catalog.ensureMeeting(meeting, directory);

    // An earlier attempt may have saved its revisions and died before the
    // catalog recorded the job.
    const std::optional<TranscriptDocument> saved = TranscriptArtifacts::loadRevision(job.id, directory);
    std::optional<TranscriptDocument> speakers;
    bool speakersUnusable = false;
    try {
        speakers = TranscriptArtifacts::loadRevision(job.id + "-speakers", directory);
    } catch (const CatalogError&) {
        // A speaker revision that does not validate never reaches the
        // catalog; the plain revision still can.
        speakersUnusable = true;
    }
    // publishNew saves the plain revision first, so an attempt that was cut short cannot leave the
    // speaker revision alone. Publishing it would name a parent that does not exist.
    if ((speakers || speakersUnusable) && !saved) {
        throw CatalogError::invalid("Speaker transcript is missing its original revision");
    }
    // Decided before the model is checked: a transcript that is already saved needs no model, so
    // one replaced since then does not block it.
    if (saved) {
        return publishExisting(job, catalog, directory, *saved, speakers, speakersUnusable);
    }

    const std::string& model = job.request.model;
    const bool onDevice = OnDeviceSpeechModel::isModel(model);
    // The on-device model has a fingerprint of its own, while other models are files and are
    // hashed.
    const std::string current = onDevice ? OnDeviceSpeechModel::fingerprint() : Archive::hash(model);
    if (current != job.request.modelFingerprint) {
        throw CatalogError::invalid("Transcription model changed");
    }

    const ProcessingWorkFolder workFolder(directory, job.id + "-" + *job.leaseToken);
    const fs::path& work = workFolder.path();

    Collected collected;
    collected.language = job.request.language;
    const bool parakeet = fs::path(model).filename() == "parakeet-model.json";
    // With no segments no helper is started. The loop below then does nothing, and a transcript
    // without utterances is published in the requested language.
    if ((onDevice || parakeet) && !segments.empty()) {
        runHelper(job, directory, work, segments, collected, parakeet);
    } else {
        segmentLoop(job, directory, work, segments, collected, nullptr, false);
    }
    return publishNew(job, catalog, meeting, directory, std::move(collected));
}

// Keeps one helper alive for all segments, so it starts once per job. It writes ready.json,
// answers each request.json with an output.json, and ends on stop.json.
void TranscriptionProcessor::runHelper(const ProcessingJob& job, const fs::path& directory, const fs::path& work,
                                       const std::vector<Segment>& segments, Collected& collected, bool parakeet) {
    const ApplicationBundle bundle = ApplicationBundle::running();
    std::optional<fs::path> script;
    if (parakeet) {
        if (!executables_.parakeet) {
            throw CatalogError::invalid("Parakeet runtime is missing");
        }
        // Works on a copy with the job's own model path, so validation covers the model that will
        // be used and the configured runtime stays unchanged.
        LiveTranscriptionPreferences runtime = *executables_.parakeet;
        runtime.modelPath = job.request.model;
        runtime.validate(bundle);
        script = LiveTranscriptionPreferences::scriptURL(bundle);
    }
    const std::optional<fs::path> supervisor = supervisor_ ? supervisor_ : bundle.executable;
    const std::optional<fs::path> helper = helper_ ? helper_ : bundle.executable;
    // Each kind needs the supervisor and one thing more: Parakeet its script, the on-device
    // recogniser its helper executable.
    if (!supervisor || (!parakeet && !helper) || (parakeet && !script)) {
        throw CatalogError::invalid("Processing helper supervisor is unavailable");
    }
    std::vector<std::string> arguments;
    fs::path log;
    if (parakeet) {
        // Both kinds of helper get the folder the files are exchanged in and the fingerprint the
        // request was queued with.
        arguments = {"--processing-helper-supervisor", executables_.parakeet->pythonPath, script->string(), "--model",
                     job.request.model, "--fingerprint", job.request.modelFingerprint, "--batch", work.string()};
        log = work / "parakeet.log";
    } else {
        arguments = {"--processing-helper-supervisor", helper->string(), "--speech-helper", "--batch", work.string(),
                     "--fingerprint", job.request.modelFingerprint};
        log = work / "ondevicespeech.log";
    }
    ProcessingControl::Launch launch;
    launch.commandInput = true;
    launch.pausable = true;
    launch.shutdownGrace = shutdownGrace;
    control_->run(*supervisor, arguments, log, launch, [&](ChildProcess& child) {
        try {
            // No request is written before the helper has reported ready; if it ends first, the
            // wait throws instead of lasting forever.
            waitForFile(work / "ready.json", child);
            control_->waitWhilePaused();
            // The last argument turns on the neighbouring audio, which just the on-device helper
            // is given.
            segmentLoop(job, directory, work, segments, collected, &child, !parakeet);
        } catch (const HelperFailed&) {
            // The run reports the exit status with the helper's own words
            // (a changed model, say) from the log.
            return;
        }
        // Written after the last answer has been read. A helper that failed has already ended and
        // needs no such message.
        writeFileAtomically(work / "stop.json", "{}");
    });
}

// Waits without a time limit: it ends when the file appears, the helper exits or the job is
// stopped.
void TranscriptionProcessor::waitForFile(const fs::path& file, ChildProcess& helper) {
    for (;;) {
        control_->waitWhilePaused();
        // An error while looking counts as the file not being there yet.
        std::error_code error;
        if (fs::exists(file, error)) {
            return;
        }
        if (const auto status = helper.tryWait()) {
            // It may have written the file just before it exited.
            if (fs::exists(file, error)) {
                return;
            }
            // A failure status is left for the run to report from the log. An exit with success
            // but without the file has nothing to tell there, so it gets its own message.
            if (!status->succeeded()) {
                throw HelperFailed{};
            }
            throw CatalogError::invalid(helperStopped);
        }
        std::this_thread::sleep_for(filePoll);
    }
}

// Transcribes the segments in order, through the helper when there is one and otherwise with one
// whisper run each. The file names in the work folder are the same for every segment, so each step
// relies on the one before it having finished with them.
void TranscriptionProcessor::segmentLoop(const ProcessingJob& job, const fs::path& directory, const fs::path& work,
                                         const std::vector<Segment>& segments, Collected& collected,
                                         ChildProcess* helper, bool withContext) {
    const fs::path input = work / "input.wav";
    const fs::path before = work / "before.wav";
    const fs::path after = work / "after.wav";
    const fs::path output = work / "output.json";
    // Checks a segment against its digest and converts its first audio
    // stream to 16 kHz mono 16-bit WAV.
    const auto convert = [&](const Segment& segment, const fs::path& wav) {
        control_->waitWhilePaused();
        const std::optional<fs::path> media = Archive::safeMediaURL(segment.file, directory);
        // The digest is checked right before the conversion. A path that the archive does not
        // accept ends in the same refusal.
        if (!media || Archive::hash(*media) != segment.sha256) {
            throw CatalogError::invalid("Original media hash mismatch");
        }
        control_->run(ProcessingExecutables::resolved(executables_.ffmpeg),
                      {"-nostdin", "-y", "-i", media->string(), "-map", "0:a:0", "-vn", "-ar", "16000", "-ac", "1",
                       "-c:a", "pcm_s16le", wav.string()},
                      work / "conversion.log", shutdownGrace);
    };
    // The on-device helper decodes each segment with the edges of the
    // segments that adjoin it without a gap: the next one is converted
    // before the current one is sent, and each converted file moves on
    // (after → input → before) instead of being converted again.
    bool hasBefore = false;
    bool hasAfter = false;
    // Three adjoining segments show the course. The first becomes input and the second after; then
    // input moves to before, after to input, and the third is converted to after. On the last pass
    // nothing follows. Each segment is converted once, though the helper hears most of them more
    // than once.
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const Segment& segment = segments[index];
        control_->waitWhilePaused();
        if (hasAfter) {
            fs::rename(after, input);
        } else {
            convert(segment, input);
        }
        // A gap breaks the chain on both sides: this segment is sent without a follower, and the
        // next is converted afresh and sent without a predecessor.
        hasAfter = withContext && index + 1 < segments.size() && adjoins(segment, segments[index + 1]);
        if (hasAfter) {
            convert(segments[index + 1], after);
        }
        std::string data;
        if (helper) {
            std::error_code ignored;
            // The previous answer has the same name; left in place, it would end the wait below at
            // once.
            fs::remove(output, ignored);
            nlohmann::json request{{"sequence", index}};
            if (hasBefore) {
                request["before"] = true;
            }
            if (hasAfter) {
                request["after"] = true;
            }
            // Segments are transcribed once the recording has stopped, so
            // the last one ends where it stopped: a sentence still being
            // said there ends with it rather than waiting for more audio.
            if (withContext && (hasAfter ? index + 2 : index + 1) == segments.size()) {
                // Set when the audio sent reaches the end of the recording, which can happen
                // twice. With three adjoining segments, index 1 carries the third one along and
                // gives 1 + 2 = 3, and index 2 gives 2 + 1 = 3. If the last two do not adjoin,
                // index 1 gives 2 and is not marked.
                request["last"] = true;
            }
            // Written atomically, so the helper finds either no request or a whole one.
            writeFileAtomically(work / "request.json", json::compact(request));
            waitForFile(output, *helper);
            control_->waitWhilePaused();
            data = readWhole(output);
            bool matches = false;
            try {
                // The answer must repeat the number of its request as an integer: for index 3,
                // neither "3" nor 3.0 is accepted. JSON that cannot be parsed leaves `matches`
                // false and ends in the same refusal.
                const nlohmann::json answer = json::parse(data);
                const auto sequence = answer.is_object() ? answer.find("sequence") : answer.end();
                matches = sequence != answer.end() && sequence->is_number_integer() &&
                          sequence->get<std::int64_t>() == static_cast<std::int64_t>(index);
            } catch (const json::DecodingError&) {
            }
            if (!matches) {
                throw CatalogError::invalid("Parakeet response does not match its segment");
            }
        } else {
            // whisper adds `.json` to the name given with `-of`, so `output` becomes the
            // output.json read below.
            control_->run(ProcessingExecutables::resolved(executables_.whisper),
                          {"-m", job.request.model, "-f", input.string(), "-l", job.request.language, "-oj", "-of",
                           (work / "output").string(), "-t", "4"},
                          work / "whisper.log", shutdownGrace);
            data = readWhole(output);
        }
        // A sentence across the cut is the on-device helper's to finish in
        // the next segment.
        const double reach = hasAfter ? segments[index + 1].duration : 0.0;
        // The utterances of all segments end up in one list sorted by start, so the parser is
        // given the segment's place in the recording along with its text.
        WhisperOutput parsed = WhisperOutput::parse(data, segment.id, segment.start, segment.duration, reach);
        collected.utterances.insert(collected.utterances.end(), std::make_move_iterator(parsed.utterances.begin()),
                                    std::make_move_iterator(parsed.utterances.end()));
        // Later segments do not change the language, even when the recogniser reports another one
        // for them.
        if (index == 0) {
            collected.language = parsed.language;
        }
        // This segment is the next one's predecessor exactly when the next one adjoins it. The
        // file may move now because the answer that needed it has been read.
        hasBefore = hasAfter;
        if (hasBefore) {
            fs::rename(input, before);
        }
    }
}

// Builds the plain revision and, where speakers are known, a second one on top of it, and
// publishes both under the lease. The returned text holds the warnings; no value means there were
// none.
std::optional<std::string> TranscriptionProcessor::publishNew(const ProcessingJob& job, Catalog& catalog,
                                                              const Meeting& meeting, const fs::path& directory,
                                                              Collected collected) {
    // Done before the speaker copy is taken, so both revisions start from the same ordered and
    // cased text.
    finishUtterances(job.request.model, directory, collected.utterances);
    // The revision takes the job's id, which is how run recognises it on a later attempt.
    TranscriptDocument revision(job.id, meeting.id(), job.request.sourceID,
                                fs::path(job.request.model).filename().string(), collected.language,
                                std::move(collected.utterances));
    revision.processingJobID = job.id;
    revision.inputFingerprint = job.request.inputFingerprint;
    revision.modelFingerprint = job.request.modelFingerprint;
    revision.engineVersion = executables_.engineVersion;

    std::string sourceKind;
    for (const Source& source : meeting.sources) {
        if (source.id == job.request.sourceID) {
            sourceKind = source.kind;
            break;
        }
    }
    std::optional<TranscriptDocument> speakers;
    // Attribution works on a copy, so the plain revision keeps what the recogniser gave, and the
    // two can be compared afterwards.
    TranscriptDocument copy = revision;
    // A sidecar that cannot be read or applied leaves the warning file and
    // the copy as it was.
    if (attribution_(copy, directory, sourceKind) && !sameUtterances(copy, revision)) {
        // The suffix has to match the id that run looks for when it resumes a job.
        copy.id = job.id + "-speakers";
        copy.parentVersionID = job.id;
        copy.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
        copy.createdAt = Date::now();
        speakers = std::move(copy);
    }

    // A plain revision that does not validate throws and fails the job before anything is saved;
    // the speaker revision is just dropped with a warning.
    revision.validate();
    // A speaker revision that does not validate would make every later
    // listing of the meeting's revisions fail: it is never published.
    std::optional<std::string> attributionProblem;
    if (speakers) {
        try {
            speakers->validate();
        } catch (const CatalogError&) {
            speakers.reset();
            attributionProblem = speakerAttributionWarning;
        }
    }
    control_->waitWhilePaused();

    std::vector<std::string> named;
    std::optional<std::string> namingProblem;
    const bool published = catalog.publishJob(job.id, *job.leaseToken, Date::now().secondsSince1970, [&] {
        // A new root of its track: it builds on no other revision.
        TranscriptArtifacts::save(revision, directory);
        // From here on other writers may build on it; what builds on it or
        // on the other tracks is written under the meeting's write lock.
        const TranscriptArtifacts::WriteLock lock(directory);
        if (speakers) {
            try {
                if (builtOn(directory, revision.id)) {
                    // A correction made in the moment since: the speaker
                    // revision would fork the lineage beside it.
                    attributionProblem = speakerAttributionWarning;
                } else {
                    // Saved after its parent. A failure here must not leave the callback, since
                    // the plain transcript is already on disk.
                    TranscriptArtifacts::save(*speakers, directory);
                }
            } catch (const std::exception&) {
                // The plain revision stands alone; `save` leaves no staging
                // folder behind.
                attributionProblem = speakerAttributionWarning;
            }
        }
        // Comes last because names go onto the newest revision of each track. Done earlier, the
        // child would hang on the plain revision, beside the speaker revision instead of after it.
        named = nameTracks(directory, namingProblem);
    });
    if (!published) {
        throw CatalogError::invalid("Processing lease lost before publication");
    }
    // Waits until the lease has held, so a refused publication leaves no warning file from here.
    if (attributionProblem) {
        writeSpeakerAttributionWarning(directory);
    }

    std::optional<std::string> warning = attributionProblem;
    appendWarning(warning, namingProblem);
    // Indexing starts after the publication. The job has already succeeded by then, so problems
    // are collected as text.
    appendWarning(warning, indexPublishedTranscript(job, catalog, directory));
    appendWarning(warning, indexNamedTracks(job, catalog, directory, named));
    if (!warning) {
        return std::nullopt;
    }
    return recordWarning(job, catalog, *warning);
}

// Completes a job whose transcript is already on disk, without running a recogniser. The plain
// revision is not written again; what remains is to complete the job, name the tracks and index
// them.
std::optional<std::string> TranscriptionProcessor::publishExisting(const ProcessingJob& job, Catalog& catalog,
                                                                   const fs::path& directory,
                                                                   const TranscriptDocument& saved,
                                                                   const std::optional<TranscriptDocument>& speakers,
                                                                   bool speakersUnusable) {
    const ProcessingRequest& request = job.request;
    // A job's plain revision is a root, so a parent or an origin is as much a mismatch as another
    // job, input, model, meeting or source.
    if (saved.processingJobID != job.id || saved.inputFingerprint != request.inputFingerprint ||
        saved.modelFingerprint != request.modelFingerprint || saved.meetingID != request.meetingID ||
        saved.sourceID != request.sourceID || saved.parentVersionID || saved.revisionOrigin) {
        throw CatalogError::invalid("Existing transcript does not match this job");
    }
    // An absent speaker revision is accepted, since an attempt may have had no speakers to add.
    // One that is present must be the child of this transcript and carry the same job and
    // fingerprints.
    if (speakers &&
        (speakers->parentVersionID != saved.id ||
         speakers->revisionOrigin != TranscriptDocument::RevisionOrigin::speakerAttribution ||
         speakers->meetingID != request.meetingID || speakers->sourceID != request.sourceID ||
         speakers->processingJobID != job.id || speakers->inputFingerprint != request.inputFingerprint ||
         speakers->modelFingerprint != request.modelFingerprint)) {
        throw CatalogError::invalid("Speaker transcript does not match this job");
    }
    control_->waitWhilePaused();
    std::vector<std::string> named;
    std::optional<std::string> namingProblem;
    if (!catalog.publishJob(job.id, *job.leaseToken, Date::now().secondsSince1970, [&] {
            // An earlier version may have saved a speaker revision that does
            // not validate: set aside, it no longer makes every listing of
            // the meeting's revisions fail.
            if (speakersUnusable) {
                // Done before nameTracks, which lists the revisions and would fail on this one. If
                // setting it aside fails, the job still completes and the naming problem is
                // reported as a warning.
                try {
                    TranscriptArtifacts::setAside(job.id + "-speakers", directory);
                } catch (const std::exception&) {
                }
            }
            // The earlier attempt may have died before it named the other
            // tracks.
            const TranscriptArtifacts::WriteLock lock(directory);
            named = nameTracks(directory, namingProblem);
        })) {
        throw CatalogError::invalid("Processing lease lost");
    }
    std::optional<std::string> warning;
    if (speakersUnusable) {
        writeSpeakerAttributionWarning(directory);
        warning = speakerAttributionWarning;
    }
    // The same order of warnings as in publishNew: speakers, names, the job's own index, then the
    // other tracks.
    appendWarning(warning, namingProblem);
    appendWarning(warning, indexPublishedTranscript(job, catalog, directory));
    appendWarning(warning, indexNamedTracks(job, catalog, directory, named));
    if (!warning) {
        return std::nullopt;
    }
    return recordWarning(job, catalog, *warning);
}

std::optional<std::string> TranscriptionProcessor::indexPublishedTranscript(const ProcessingJob& job,
                                                                            Catalog& catalog,
                                                                            const fs::path& directory) {
    return indexSource(job, job.request.sourceID, catalog, directory);
}

// Gives the catalog the whole history of one source, not just the new revision. It returns a
// warning instead of throwing because its callers have already published the job.
std::optional<std::string> TranscriptionProcessor::indexSource(const ProcessingJob& job, const std::string& sourceID,
                                                               Catalog& catalog, const fs::path& directory) {
    try {
        std::vector<TranscriptDocument> lineage;
        for (TranscriptDocument& revision : TranscriptArtifacts::loadAll(directory)) {
            // Checked for every revision in the folder, before the source is compared, so a
            // foreign revision of another track stops the indexing too.
            if (revision.meetingID != job.request.meetingID) {
                throw CatalogError::invalid("Transcript belongs to another meeting");
            }
            if (revision.sourceID == sourceID) {
                lineage.push_back(std::move(revision));
            }
        }
        // False means the catalog did not take the snapshot. The transcript files are not touched
        // by that.
        if (catalog.indexRecoverySnapshot(lineage)) {
            return std::nullopt;
        }
        return std::string(
            "Transcription preserved. Search indexing was deferred because the indexed revision history changed.");
    } catch (const std::exception& error) {
        return "Transcription preserved. Search indexing needs attention: " + describe(error);
    }
}

// Stores the warning with the completed job and returns it in each case. When storing fails, the
// reason is added to the text, so the caller still has everything to report.
std::string TranscriptionProcessor::recordWarning(const ProcessingJob& job, Catalog& catalog,
                                                  const std::string& warning) {
    try {
        if (!catalog.recordCompletedJobWarning(job.id, warning)) {
            return warning + " The warning could not be saved because the completed job is no longer available.";
        }
    } catch (const std::exception& error) {
        return warning + " The warning could not be saved to the processing queue: " + describe(error);
    }
    return warning;
}

} // namespace mirvak
