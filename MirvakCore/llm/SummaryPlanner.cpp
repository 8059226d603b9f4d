/*
 * Ties a summary job to its exact input through a fingerprint that serves as snapshot file name,
 * as part of the queued request and as the check on loading. Queuing computes the fingerprint,
 * which also validates the revisions, then stores the snapshot, queues the job and records the
 * request. Loading reads the snapshot back and computes the fingerprint again from its content and
 * the request's fields. Both sides must therefore derive it from the same prompt version and
 * speaker scope.
 */
#include "MirvakCore/llm/SummaryPlanner.h"

#include "MirvakCore/processing/ProcessingFolders.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"
#include "MirvakCore/processing/DiarizationRules.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/SpeakerReview.h"

#include <algorithm>
#include <map>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// The fingerprint becomes a file name, and a text of hexadecimal digits alone holds no path
// separator or dot.
bool isHexDigest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Keeps the order it is given: fingerprint passes a sorted list, enqueue the caller's order.
nlohmann::json documentsJSON(const std::vector<TranscriptDocument>& documents) {
    nlohmann::json list = nlohmann::json::array();
    for (const TranscriptDocument& document : documents) {
        nlohmann::json value;
        to_json(value, document);
        list.push_back(std::move(value));
    }
    return list;
}

fs::path snapshotFile(const fs::path& directory, std::string_view fingerprint) {
    return SummaryPlanner::inputsDirectory(directory) / (std::string(fingerprint) + ".json");
}

// speakerProfileID reads this form back when a job loads its input, so the two must change
// together; otherwise the fingerprint computed there would differ.
std::string sourceID(const std::optional<std::string>& speakerProfileID) {
    return speakerProfileID ? std::string(SummaryPlanner::speakerSourcePrefix) + *speakerProfileID
                            : std::string(SummaryPlanner::allTranscriptsSourceID);
}

// The folder's relocation identity, which every request of a moved meeting
// carries so that its jobs keep their ids.
std::optional<std::string> identityDirectory(const fs::path& directory, std::string_view meetingID) {
    const auto marker = ProcessingArchiveRelocation::provenance(directory, directory, meetingID);
    return marker ? std::optional(marker->identityDirectory) : std::nullopt;
}

} // namespace

fs::path SummaryPlanner::inputsDirectory(const fs::path& directory) {
    return directory / "processing" / inputsFolderName;
}

std::optional<std::string> SummaryPlanner::speakerProfileID(const ProcessingRequest& request) {
    if (!request.sourceID.starts_with(speakerSourcePrefix)) {
        return std::nullopt;
    }
    return request.sourceID.substr(speakerSourcePrefix.size());
}

std::string SummaryPlanner::fingerprint(const std::vector<TranscriptDocument>& documents,
                                        std::string_view promptVersion,
                                        const std::optional<std::string>& speakerProfileID) {
    // No revisions pass this call and are refused just below. Since it refuses mixed meetings,
    // enqueue may take the meeting id from the first revision.
    SummaryEvidence::transcripts(documents); // validates; the evidence itself is not needed
    if (documents.empty()) {
        throw CatalogError::invalid("Summary needs transcripts");
    }
    std::string suffix;
    if (speakerProfileID) {
        // A speaker's summary may rest only on that speaker's passages.
        SpeakerReview::validateScope(*speakerProfileID, documents);
        // The same revisions summarised for one speaker and for everyone get different
        // fingerprints, and with them separate snapshots.
        suffix = "\n" + std::string(speakerSourcePrefix) + *speakerProfileID;
    }
    std::vector<TranscriptDocument> sorted = documents;
    // Sorting makes the fingerprint independent of the caller's order: revisions b, a and a, b
    // give the same one. Repeated ids were refused above, so the order is unambiguous.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TranscriptDocument& a, const TranscriptDocument& b) { return a.id < b.id; });
    Sha256 digest;
    // Stored snapshots are checked against this exact byte sequence. Any change to the JSON form
    // or to the order of the updates would make queued jobs fail to load their input.
    digest.update(json::compact(documentsJSON(sorted)));
    digest.update(promptVersion);
    digest.update(suffix);
    return digest.finalHex();
}

std::vector<TranscriptDocument> SummaryPlanner::preferringSummarizedSpeakerRuns(
    const std::vector<TranscriptDocument>& chosen, const std::vector<TranscriptDocument>& candidates,
    const fs::path& directory) {
    std::map<std::string, TranscriptDocument> byID;
    for (const TranscriptDocument& candidate : candidates) {
        byID.emplace(candidate.id, candidate); // the first of an id stays
    }
    std::vector<TranscriptDocument> runs;
    runs.reserve(chosen.size());
    bool replaced = false;
    for (const TranscriptDocument& document : chosen) {
        std::optional<TranscriptDocument> origin = DiarizationRules::relabelOrigin(document, byID);
        // A run with the document's own id is no replacement. Without a real one the function
        // returns early and computes no fingerprint.
        replaced = replaced || (origin && origin->id != document.id);
        runs.push_back(origin ? std::move(*origin) : document);
    }
    if (!replaced) {
        return chosen;
    }
    // A relabel alone does not call for a new summary when the earlier runs
    // were summarised already.
    const std::string runsFingerprint = fingerprint(runs, SummaryPrompt::version);
    std::error_code error;
    // The link itself is looked at, not its target, and a failed lookup counts as no snapshot,
    // which keeps the chosen revisions.
    if (fs::exists(fs::symlink_status(snapshotFile(directory, runsFingerprint), error))) {
        return runs;
    }
    return chosen;
}

std::string SummaryPlanner::enqueue(const std::vector<TranscriptDocument>& documents, const fs::path& directory,
                                    const std::string& model, const std::string& modelFingerprint, Catalog& catalog,
                                    std::int64_t maxAttempts, const std::optional<std::string>& speakerProfileID) {
    // Comes first because it refuses an empty or invalid set before anything is written, and the
    // next statement reads the first revision.
    const std::string inputFingerprint = fingerprint(documents, SummaryPrompt::version, speakerProfileID);

    ProcessingRequest request(ProcessingKind::summary, documents.front().meetingID, directory.string(),
                              sourceID(speakerProfileID), inputFingerprint, model, modelFingerprint, "auto",
                              std::string(SummaryPrompt::version));
    request.identityDirectory = identityDirectory(directory, request.meetingID);
    // The request leaves the default limit out, while the catalog is always given the limit as an
    // argument of its own.
    if (maxAttempts != defaultAttempts) {
        request.maximumAttempts = maxAttempts;
    }

    createProcessingFolder(directory, inputsFolderName);
    std::error_code error;
    const fs::path snapshot = snapshotFile(directory, inputFingerprint);
    if (fs::exists(fs::symlink_status(snapshot, error))) {
        // Called only for its checks: if the stored snapshot no longer matches, it throws before a
        // job is queued.
        loadInput(request);
    } else {
        // When the same set is queued again in another order, the fingerprint is equal and the
        // first snapshot, with its order, stays.
        Archive::encodeJson(documentsJSON(documents), snapshot);
    }

    // The snapshot is in place before the job exists, so a job that starts at once finds its
    // input. The request copy comes last because it needs the job id.
    const std::string jobID = catalog.enqueue(request, Date::now().secondsSince1970, maxAttempts);
    ProcessingPlanner::recordRequest(directory, jobID, request);
    return jobID;
}

std::vector<TranscriptDocument> SummaryPlanner::loadInput(const ProcessingRequest& request) {
    // Checked before the fingerprint is used to build a path.
    if (request.kind != ProcessingKind::summary || !isHexDigest(request.inputFingerprint)) {
        throw CatalogError::invalid("Invalid summary input identity");
    }
    auto documents = Archive::decode<std::vector<TranscriptDocument>>(
        snapshotFile(fs::path(request.directory), request.inputFingerprint), documentLimits::transcriptSet);
    // Uses the prompt version stored in the request, so a job queued under one version still
    // matches its snapshot after the constant changes. An empty or mixed set makes fingerprint
    // throw its own error here.
    const std::string recomputed = fingerprint(
        documents, request.promptVersion.value_or(std::string(SummaryPrompt::version)), speakerProfileID(request));
    // The fingerprint is built from the revisions and not from the request's meeting id, so that
    // id needs its own comparison.
    const bool sameMeeting = std::all_of(documents.begin(), documents.end(), [&](const TranscriptDocument& document) {
        return document.meetingID == request.meetingID;
    });
    if (recomputed != request.inputFingerprint || !sameMeeting) {
        throw CatalogError::invalid("Summary transcript snapshot changed");
    }
    return documents;
}

Meeting SummaryPlanner::summarizedMeeting(const ProcessingRequest& request) {
    // Read from the folder on each call, so the answer follows the meeting's present state and not
    // its state when the job was queued.
    Meeting meeting = Archive::read(request.directory);
    // Tested before identity and state, so an unfinished meeting that forbids transcription
    // reports the ban and not the wait.
    if (!meeting.permitsTranscription()) {
        throw CatalogError::invalid("Transcription is disabled for this meeting.");
    }
    if (meeting.id() != request.meetingID ||
        (meeting.state != SessionState::finalized && meeting.state != SessionState::incomplete)) {
        throw CatalogError::invalid("Summary waits for a finished meeting");
    }
    return meeting;
}

} // namespace mirvak
