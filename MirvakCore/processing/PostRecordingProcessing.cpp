/*
 * Decides what processing a recorded meeting can be offered and stores the user's request in its
 * manifest. `offer` combines the meeting's state, its transcripts and the progress of its jobs
 * into at most one offer, and the order of its tests sets which one wins. requestProcessing edits
 * the manifest text directly and writes it only if the file still holds what was read at the
 * start.
 */
#include "MirvakCore/processing/PostRecordingProcessing.h"

#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/MeetingManifestFile.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/processing/ProcessingPlanner.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Looks at whole path parts: "/a/../b" is caught by its ".." part, while a folder named "..b"
// passes.
bool hasDotComponent(const fs::path& path) {
    return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == "." || part == ".."; });
}

// The stored request was confirmed under summary settings other than the
// current ones: the queue will not plan its summary until the user
// confirms again.
bool hasStaleSummaryConsent(const Meeting& meeting, bool summariesEnabled,
                            const std::optional<std::string>& current) {
    // Without a current fingerprint there is nothing to compare, so the consent does not count as
    // stale. The same holds below when the request stored none.
    if (!summariesEnabled || !current || !meeting.postRecordingProcessing) {
        return false;
    }
    const auto& stored = meeting.postRecordingProcessing->summarySettingsFingerprint;
    return stored && *stored != *current;
}

} // namespace

bool PostRecordingProcessing::isEligible(const Meeting& meeting, bool automaticProcessing) {
    return meeting.permitsTranscription() && (automaticProcessing || meeting.postRecordingProcessing.has_value());
}

bool PostRecordingProcessing::hasTranscribableAudio(const Meeting& meeting) {
    Meeting copy = meeting;
    if (!copy.postRecordingProcessing) {
        // The copy gets an empty request so that the planner is asked about a meeting that has
        // one. The caller's meeting stays unchanged.
        copy.postRecordingProcessing = PostRecordingProcessingRequest{};
    }
    const auto ids = ProcessingPlanner::transcriptionSourceIDs(copy);
    // A source chosen by the planner is not enough; at least one saved segment must belong to it.
    return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
        return std::any_of(meeting.segments.begin(), meeting.segments.end(),
                           [&](const Segment& segment) { return segment.sourceID == id; });
    });
}

bool PostRecordingProcessing::canRequest(const Meeting& meeting) {
    // A meeting that already permits transcription needs no request, so this is false for it even
    // when it has audio.
    return isStopped(meeting.state) && !meeting.permitsTranscription() && hasTranscribableAudio(meeting);
}

PostRecordingProcessing::Progress PostRecordingProcessing::progress(const std::vector<ProcessingJob>& jobs,
                                                                    std::string_view meetingID) {
    // These pointers lead into `jobs` and are used only within this call.
    std::vector<const ProcessingJob*> own;
    for (const ProcessingJob& job : jobs) {
        if (job.request.meetingID == meetingID) {
            own.push_back(&job);
        }
    }
    auto first = [&](ProcessingJobState state) {
        const auto found =
            std::find_if(own.begin(), own.end(), [&](const ProcessingJob* job) { return job->state == state; });
        return found == own.end() ? nullptr : *found;
    };
    // Running wins over failed, and failed over queued. A meeting with one failed and one queued
    // job is therefore reported as failed, and the queued job shows only after the failure is
    // gone.
    if (const ProcessingJob* running = first(ProcessingJobState::running)) {
        return Progress::running(running->request.kind);
    }
    if (const ProcessingJob* failed = first(ProcessingJobState::failed)) {
        std::vector<std::string> ids;
        // The kind comes from the first failed job, but the ids of all failed jobs of this meeting
        // are collected.
        for (const ProcessingJob* job : own) {
            if (job->state == ProcessingJobState::failed) {
                ids.push_back(job->id);
            }
        }
        return Progress::failed(failed->request.kind, std::move(ids));
    }
    if (const ProcessingJob* queued = first(ProcessingJobState::queued)) {
        return Progress::queued(queued->request.kind);
    }
    return Progress::idle();
}

std::optional<PostRecordingProcessing::Offer>
PostRecordingProcessing::offer(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts,
                               bool hasSummary, const std::vector<ProcessingJob>& jobs, bool processingEnabled,
                               bool summariesEnabled, const std::optional<std::string>& summaryFingerprint) {
    if (!isStopped(meeting.state)) {
        return std::nullopt;
    }
    // Tested before jobs and transcripts are looked at, so a meeting that can still be requested
    // gets that offer whatever they hold.
    if (canRequest(meeting)) {
        return Offer::request(summariesEnabled, false);
    }
    if (!meeting.permitsTranscription()) {
        return std::nullopt;
    }
    const bool requested = meeting.postRecordingProcessing.has_value();
    const Progress current = progress(jobs, meeting.id());
    std::vector<const TranscriptDocument*> own;
    for (const TranscriptDocument& transcript : transcripts) {
        if (transcript.meetingID == meeting.id()) {
            own.push_back(&transcript);
        }
    }
    const bool stale = hasStaleSummaryConsent(meeting, summariesEnabled, summaryFingerprint);

    // This precedes the tests of processingEnabled, so a failure is offered even while processing
    // is switched off.
    if (current.kind == Progress::Kind::failed) {
        return Offer::failed(current.jobIDs);
    }
    // Jobs waiting while processing is off and no request is stored do not count as progress; such
    // a meeting goes on to the transcript tests below.
    if ((current.kind == Progress::Kind::queued || current.kind == Progress::Kind::running) &&
        (processingEnabled || requested)) {
        // A summary agreed to under other settings needs a new confirmation, which takes
        // precedence over showing progress.
        if (stale) {
            return Offer::request(true, !own.empty());
        }
        return Offer::inProgress(current);
    }
    if (own.empty()) {
        if (!hasTranscribableAudio(meeting) || processingEnabled) {
            return std::nullopt;
        }
        if (requested) {
            if (stale) {
                return Offer::request(true, false);
            }
            // The request is stored but no job of this meeting is queued, running or failed, so it
            // is shown as a queued transcription.
            return Offer::inProgress(Progress::queued(ProcessingKind::transcription));
        }
        return Offer::request(summariesEnabled, false);
    }
    if (hasSummary) {
        return std::nullopt;
    }
    const bool anyUtterance = std::any_of(own.begin(), own.end(), [](const TranscriptDocument* transcript) {
        return !transcript->utterances.empty();
    });
    // Transcripts without a single utterance leave nothing to summarize, so no offer is made.
    if (!anyUtterance) {
        return std::nullopt;
    }
    if (!summariesEnabled) {
        return Offer::summariesOff();
    }
    if (processingEnabled) {
        return std::nullopt;
    }
    return Offer::request(true, true);
}

Meeting PostRecordingProcessing::requestProcessing(const Archive& archive, const fs::path& directory,
                                                   std::string_view meetingID, Date requestedAt,
                                                   const std::optional<std::string>& summarySettingsFingerprint,
                                                   const std::function<void()>& checkCancellation) {
    // The path is tested as it was given, because dot parts may no longer be visible once it has
    // been standardized below.
    if (hasDotComponent(directory)) {
        throw CatalogError::invalid("Choose the meeting's archive folder directly before requesting processing.");
    }
    const fs::path folder = standardizedPath(fs::absolute(directory));
    archive.validateMeetingFolder(folder);

    const fs::path manifest = folder / "manifest.json";
    MeetingManifestFile::requireOwn(manifest);
    // The exact text is kept, both as the base for the edit and for the comparison just before
    // writing.
    const std::string original = MeetingManifestFile::read(manifest);
    const Meeting meeting = Meeting::fromJSON(json::parse(original));
    if (meetingID.empty() || meetingID != meeting.id()) {
        throw CatalogError::invalid("The meeting at this location has changed. Reload it before requesting processing.");
    }
    if (!isStopped(meeting.state)) {
        throw CatalogError::invalid("Finish recording before transcribing this meeting.");
    }
    // Asking again with the same fingerprint, or with none both times, returns the meeting without
    // touching the file. A different fingerprint goes on and updates the stored request.
    if (meeting.postRecordingProcessing &&
        meeting.postRecordingProcessing->summarySettingsFingerprint == summarySettingsFingerprint) {
        return meeting;
    }
    if (!hasTranscribableAudio(meeting)) {
        throw CatalogError::invalid("This meeting has no saved audio to transcribe.");
    }

    // The stored object is edited rather than the decoded meeting written
    // back, so keys this version does not know survive, in the manifest and
    // in a request stored by a newer version.
    nlohmann::json object = json::parse(original);
    if (!object.is_object()) {
        throw CatalogError::invalid("The meeting manifest is invalid.");
    }
    const std::string key(manifestKey);
    nlohmann::json request;
    // An existing request keeps its other keys, including its date, and only the fingerprint is
    // updated. requestedAt is used only when there is no stored request object.
    if (object.contains(key) && object[key].is_object()) {
        request = object[key];
    } else {
        request = PostRecordingProcessingRequest{requestedAt, std::nullopt};
    }
    json::setOptional(request, "summarySettingsFingerprint", summarySettingsFingerprint);
    object[key] = request;
    const std::string updated = json::pretty(object);

    // The last point at which the caller can stop the request; an exception thrown here leaves the
    // manifest as it was.
    if (checkCancellation) {
        checkCancellation();
    }
    // Writing replaces the whole file, so a change made by someone else since the first read would
    // be lost. Any difference in the text refuses the request.
    if (MeetingManifestFile::read(manifest) != original) {
        throw CatalogError::invalid("The meeting changed while processing was being requested. Reload it and try again.");
    }
    writeFileAtomically(manifest, updated);
    // Decoding the text just written makes the returned meeting match the file, including the new
    // request.
    return Meeting::fromJSON(json::parse(updated));
}

} // namespace mirvak
