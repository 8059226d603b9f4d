/*
 * Queues local sentiment jobs for the newest transcript revision of a meeting's sources. For a
 * stopped meeting that permits transcription it picks the revisions, computes a digest of the
 * exact input, enters a request in the catalog and then records that request in the meeting's
 * folder under the returned job id. The planner keeps no state; what it produces lives in the
 * catalog and the folder.
 */
#include "MirvakCore/analytics/SentimentPlanner.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"
#include "MirvakCore/processing/ProcessingPlanner.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace mirvak {

std::string SentimentPlanner::inputFingerprint(const TranscriptDocument& document,
                                               const std::vector<Segment>& segments) {
    // A change to the revision, its segments or the analyser fingerprint alters the hashed text
    // and with it the digest, so a reading can be tied to precisely what it was made from.
    return sha256Hex(json::compact(nlohmann::json(document)) + json::compact(nlohmann::json(segments)) +
                     std::string(fingerprint));
}

std::vector<TranscriptDocument> SentimentPlanner::latestRevisions(const std::vector<TranscriptDocument>& documents,
                                                                  const Meeting& meeting) {
    std::vector<TranscriptDocument> latest;
    for (const Source& source : meeting.sources) {
        if (source.kind == "video") {
            continue;
        }
        // Searching from the back finds the newest revision first, as the list runs from oldest to
        // newest. A source without a revision adds nothing, so the result can be shorter than the
        // list of sources.
        const auto found = std::find_if(documents.rbegin(), documents.rend(), [&](const TranscriptDocument& document) {
            return document.sourceID == source.id && document.meetingID == meeting.id();
        });
        if (found != documents.rend()) {
            latest.push_back(*found);
        }
    }
    return latest;
}

std::vector<std::string> SentimentPlanner::enqueue(const std::vector<TranscriptDocument>& documents,
                                                   const Meeting& meeting, const std::filesystem::path& directory,
                                                   Catalog& catalog) {
    std::vector<std::string> jobIDs;
    if (!meeting.permitsTranscription() || !isStopped(meeting.state)) {
        return jobIDs;
    }
    for (const TranscriptDocument& revision : latestRevisions(documents, meeting)) {
        // Checked after the newest revision is chosen: if that one is empty, its source gets no
        // job, and an older revision with utterances does not take its place.
        if (revision.utterances.empty()) {
            continue;
        }
        const std::vector<Segment> segments = ProcessingPlanner::segments(meeting, revision.sourceID);
        ProcessingRequest request(ProcessingKind::sentiment, meeting.id(), directory.string(), revision.sourceID,
                                  inputFingerprint(revision, segments), std::string(model), std::string(fingerprint),
                                  revision.language);
        request.transcriptVersionID = revision.id;
        // Set before the request is queued, so the catalog and the recorded file get the same
        // identity directory.
        if (const auto marker = ProcessingArchiveRelocation::provenance(directory, directory, meeting.id())) {
            request.identityDirectory = marker->identityDirectory;
        }
        // Comes before the recording because the file needs the job id. An exception from either
        // step ends the loop, so later revisions are not queued and no ids are returned.
        const std::string jobID =
            catalog.enqueue(request, Date::now().secondsSince1970, ProcessingPlanner::attemptsLimit);
        // Made below the meeting folder only: a meeting moved away meanwhile
        // is not brought back as a folder of requests.
        ProcessingPlanner::recordRequest(directory, jobID, request);
        jobIDs.push_back(jobID);
    }
    return jobIDs;
}

} // namespace mirvak
