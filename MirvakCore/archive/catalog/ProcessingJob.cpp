/*
 * Converts a queue job to and from its JSON record. Writing builds an object and prints it
 * compactly; reading parses the text, then checks and copies it key by key, so a failure throws
 * before any job is returned.
 */
#include "MirvakCore/archive/catalog/ProcessingJob.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

std::string ProcessingJob::recordJSON() const { return json::compact(toJSON(), json::SlashStyle::escaped); }

// The order of the assignments does not reach the record: nlohmann's default object keeps its keys
// sorted, so "attempts" is printed before "id".
nlohmann::json ProcessingJob::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = id;
    object["request"] = request.toJSON();
    object["state"] = std::string(toString(state));
    object["attempts"] = attempts;
    object["maxAttempts"] = maxAttempts;
    object["createdAt"] = createdAt;
    object["availableAt"] = availableAt;
    json::setOptional(object, "leaseToken", leaseToken);
    json::setOptional(object, "leaseUntil", leaseUntil);
    json::setOptional(object, "lastError", lastError);
    return object;
}

ProcessingJob ProcessingJob::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ProcessingJob job;
    job.id = json::required<std::string>(value, "id");
    job.request = json::required<ProcessingRequest>(value, "request");
    std::string stateText = json::required<std::string>(value, "state");
    // The text is parsed explicitly so that an unknown state such as "paused" is an error and does
    // not leave the job at its default, `queued`. The error carries the key "state" as its path.
    std::optional<ProcessingJobState> state = parseProcessingJobState(stateText);
    if (!state) {
        throw json::DecodingError("Cannot initialize ProcessingJobState from invalid String value " + stateText,
                                  {"state"});
    }
    job.state = *state;
    job.attempts = json::required<std::int64_t>(value, "attempts");
    job.maxAttempts = json::required<std::int64_t>(value, "maxAttempts");
    job.createdAt = json::required<double>(value, "createdAt");
    job.availableAt = json::required<double>(value, "availableAt");
    job.leaseToken = json::optional<std::string>(value, "leaseToken");
    job.leaseUntil = json::optional<double>(value, "leaseUntil");
    job.lastError = json::optional<std::string>(value, "lastError");
    return job;
}

ProcessingJob ProcessingJob::decodeRecord(std::string_view record) { return fromJSON(json::parse(record)); }

} // namespace mirvak
