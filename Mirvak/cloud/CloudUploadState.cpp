/*
 * Converts the queue's state to and from its JSON text. Reading parses the text, checks the
 * version before it decodes a job, and checks the identifiers once the whole job list is there.
 * Writing goes through the same members but checks nothing, so a state with two equal job ids is
 * written out and then refused at the next read.
 */
#include "Mirvak/cloud/CloudUploadState.h"

#include "Mirvak/cloud/CloudQueueJson.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <unordered_set>

namespace mirvak {

namespace {

// The message spells out the 1, so it has to change together with currentVersion.
void requireVersion(std::int64_t version) {
    if (version != CloudUploadState::currentVersion) {
        throw json::DecodingError("The queue file has version " + std::to_string(version) + ", not 1.",
                                  {"version"});
    }
}

void requireIdentifiers(const std::vector<CloudUploadJob>& jobs) {
    std::unordered_set<std::string> seen;
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        const CloudUploadJob& job = jobs[index];
        const std::string at = "[" + std::to_string(index) + "]";
        // The parsed value is dropped and the text stays as written, so two ids that differ only
        // in letter case pass as two jobs.
        if (!Uuid::parse(job.id)) {
            throw json::DecodingError("The job id is not a UUID.", {"jobs", at, "id"});
        }
        // Repeats are allowed here, unlike for the job id: one meeting may have several jobs.
        if (!Uuid::parse(job.meetingID)) {
            throw json::DecodingError("The meeting id is not a UUID.", {"jobs", at, "meetingID"});
        }
        // Ids compare as written: the queue finds jobs by their text.
        if (!seen.insert(job.id).second) {
            throw json::DecodingError("Two jobs have the id " + job.id + ".", {"jobs", at, "id"});
        }
    }
}

std::set<CloudStorageDestination> destinations(const nlohmann::json& json, std::string_view key) {
    std::set<CloudStorageDestination> result;
    // Read as plain strings first, so that an unknown name is reported with its place: a bad
    // second entry gives the path automaticDestinations, [1].
    const auto raws = json::required<std::vector<std::string>>(json, key);
    for (std::size_t index = 0; index < raws.size(); ++index) {
        const auto destination = parseCloudStorageDestination(raws[index]);
        if (!destination) {
            throw json::DecodingError("Cannot initialize from invalid value " + raws[index],
                                      {std::string(key), "[" + std::to_string(index) + "]"});
        }
        result.insert(*destination);
    }
    return result;
}

} // namespace

CloudUploadState CloudUploadState::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CloudUploadState state;
    state.version = json::required<std::int64_t>(json, "version");
    // Checked before the jobs are decoded, so a file of another version is refused for its version
    // and not for some job field that differs.
    requireVersion(state.version);
    state.jobs = json::required<std::vector<CloudUploadJob>>(json, "jobs");
    requireIdentifiers(state.jobs);
    state.folderBookmark = cloudjson::optionalBytes(json, "folderBookmark");
    state.folderName = json::optional<std::string>(json, "folderName");
    state.folderConsent = json::required<bool>(json, "folderConsent");
    state.googleConsentAccountID = json::optional<std::string>(json, "googleConsentAccountID");
    state.automaticDestinations = destinations(json, "automaticDestinations");
    const auto keys = json::required<std::vector<std::string>>(json, "automaticMeetingKeys");
    state.automaticMeetingKeys = {keys.begin(), keys.end()};
    return state;
}

nlohmann::json CloudUploadState::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["version"] = version;
    // Starting from an array makes an empty queue write [] and not null. The order matters, since
    // the drain takes the first due job in the list.
    nlohmann::json jobArray = nlohmann::json::array();
    for (const CloudUploadJob& job : jobs) {
        jobArray.push_back(job.toJSON());
    }
    json["jobs"] = std::move(jobArray);
    if (folderBookmark) {
        json["folderBookmark"] = cloudjson::base64(*folderBookmark);
    }
    json::setOptional(json, "folderName", folderName);
    json["folderConsent"] = folderConsent;
    json::setOptional(json, "googleConsentAccountID", googleConsentAccountID);
    nlohmann::json destinationArray = nlohmann::json::array();
    // A set iterates in sorted order, so the same choice of destinations gives the same array
    // however it was made.
    for (const CloudStorageDestination destination : automaticDestinations) {
        destinationArray.push_back(toString(destination));
    }
    json["automaticDestinations"] = std::move(destinationArray);
    json["automaticMeetingKeys"] = automaticMeetingKeys;
    return json;
}

CloudUploadState CloudUploadState::decode(std::string_view text) { return fromJSON(json::parse(text)); }

std::string CloudUploadState::encode() const { return json::compact(toJSON()); }

} // namespace mirvak
