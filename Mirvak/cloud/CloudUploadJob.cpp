/*
 * Gives a job its one-line status and converts it to and from JSON. `toJSON` and `fromJSON` have
 * to agree on member names, on the form of each value and on which members may be absent, so a new
 * field needs a line in both. A job written and read back should compare equal to the first.
 */
#include "Mirvak/cloud/CloudUploadJob.h"

#include "Mirvak/cloud/CloudQueueJson.h"
#include "MirvakCore/platform/JsonRawValue.h"

namespace mirvak {

std::string CloudUploadJob::statusText() const {
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a phase is added. The empty text at the end answers only a value outside the enum.
    switch (phase) {
    case CloudUploadPhase::pending:
        // A due retry still waits for the runner to take it.
        return retryAt ? "Waiting to retry" : "Queued";
    case CloudUploadPhase::preparing:
        return "Preparing copy";
    case CloudUploadPhase::uploading:
        return "Uploading";
    case CloudUploadPhase::uploaded:
        switch (destination) {
        case CloudStorageDestination::googleDrive:
            return "Uploaded";
        case CloudStorageDestination::iCloudDrive:
            return "Copied to synced folder";
        }
        return {};
    case CloudUploadPhase::failed:
        return "Upload needs attention";
    case CloudUploadPhase::cancelled:
        return "Cancelled";
    }
    return {};
}

// Fills a default job member by member. The first bad member throws, so no half-read job reaches
// the caller.
CloudUploadJob CloudUploadJob::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CloudUploadJob job;
    job.id = json::required<std::string>(json, "id");
    job.meetingID = json::required<std::string>(json, "meetingID");
    job.meetingTitle = json::required<std::string>(json, "meetingTitle");
    job.source = cloudjson::requiredFileUrl(json, "source");
    job.destination = json::requiredRawValue(json, "destination", parseCloudStorageDestination);
    job.folderBookmark = cloudjson::optionalBytes(json, "folderBookmark");
    job.accountID = json::optional<std::string>(json, "accountID");
    job.createdAt = json::requiredReferenceDate(json, "createdAt");
    job.phase = json::requiredRawValue(json, "phase", parseCloudUploadPhase);
    job.package = json::optional<CloudPreparedPackage>(json, "package");
    // The checkpoint and `attempts` are required because `toJSON` writes them even for a job that
    // has not run, where `attempts` is 0.
    job.checkpoint = json::required<CloudUploadCheckpoint>(json, "checkpoint");
    job.receipt = json::optional<CloudUploadReceipt>(json, "receipt");
    job.attempts = json::required<std::int64_t>(json, "attempts");
    job.retryAt = json::optionalReferenceDate(json, "retryAt");
    job.problem = json::optional<std::string>(json, "problem");
    return job;
}

nlohmann::json CloudUploadJob::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id;
    json["meetingID"] = meetingID;
    json["meetingTitle"] = meetingTitle;
    json["source"] = cloudjson::fileUrl(source, true);
    json["destination"] = toString(destination);
    // An unset bookmark leaves the member out, while one that is set but empty is still written,
    // so the two stay distinct.
    if (folderBookmark) {
        json["folderBookmark"] = cloudjson::base64(*folderBookmark);
    }
    json::setOptional(json, "accountID", accountID);
    json["createdAt"] = json::referenceDate(createdAt);
    json["phase"] = toString(phase);
    if (package) {
        json["package"] = package->toJSON();
    }
    json["checkpoint"] = checkpoint.toJSON();
    if (receipt) {
        json["receipt"] = receipt->toJSON();
    }
    json["attempts"] = attempts;
    if (retryAt) {
        json["retryAt"] = json::referenceDate(*retryAt);
    }
    json::setOptional(json, "problem", problem);
    return json;
}

} // namespace mirvak
