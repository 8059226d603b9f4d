/*
 * Builds, checks and converts the lease record to and from JSON. SpeakerCaptureLease is an alias,
 * so these definitions belong to CaptureLease itself and a change here reaches its other uses.
 * Neither the constructor nor fromJSON checks the rules; a caller has to run validate before
 * relying on a lease.
 */
#include "MirvakCore/detection/SpeakerCaptureLease.h"

#include "MirvakCore/detection/CaptureLeaseFile.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/FileUrl.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

// Without a captureStart the capture counts from the renewal: renewedAt 50 gives captureStart 50.
// Inside the initialisers the names mean the parameters, so this does not depend on the order in
// which the members are initialised.
SpeakerCaptureLease::SpeakerCaptureLease(std::filesystem::path directory, std::string meetingID, std::string epoch,
                                         std::string channelID, std::string providerMeetingID,
                                         std::int64_t browserWindowID, double hostStart, double renewedAt,
                                         double expiresAt, std::optional<double> captureStart)
    : directory(std::move(directory)), meetingID(std::move(meetingID)), epoch(std::move(epoch)),
      channelID(std::move(channelID)), providerMeetingID(std::move(providerMeetingID)),
      browserWindowID(browserWindowID), hostStart(hostStart), captureStart(captureStart.value_or(renewedAt)),
      renewedAt(renewedAt), expiresAt(expiresAt) {}

void SpeakerCaptureLease::validate() const {
    // The rules are shared through captureLeaseRulesHold; only the message is particular to this
    // record, and it does not tell which rule failed.
    if (!captureLeaseRulesHold(directory, meetingID, epoch, channelID, providerMeetingID, browserWindowID,
                               hostStart, captureStart, renewedAt, expiresAt)) {
        throw DetectionInputError::invalid("Invalid speaker recording lease");
    }
}

SpeakerCaptureLease SpeakerCaptureLease::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    SpeakerCaptureLease lease;
    // A text that is no file URL becomes an empty path instead of a decoding error, which leaves
    // the judgement to validate.
    lease.directory = pathFromFileUrl(json::required<std::string>(json, "directory")).value_or(std::filesystem::path());
    lease.meetingID = json::required<std::string>(json, "meetingID");
    lease.epoch = json::required<std::string>(json, "epoch");
    lease.channelID = json::required<std::string>(json, "channelID");
    lease.providerMeetingID = json::required<std::string>(json, "providerMeetingID");
    lease.browserWindowID = json::required<std::int64_t>(json, "browserWindowID");
    lease.hostStart = json::required<double>(json, "hostStart");
    // Required here, although the constructor takes it as optional: a stored lease must state its
    // own captureStart.
    lease.captureStart = json::required<double>(json, "captureStart");
    lease.renewedAt = json::required<double>(json, "renewedAt");
    lease.expiresAt = json::required<double>(json, "expiresAt");
    return lease;
}

void to_json(nlohmann::json& json, const SpeakerCaptureLease& lease) {
    json = nlohmann::json::object();
    // Written as file URL text because fromJSON reads it back through pathFromFileUrl; a plain
    // path would break that pairing.
    json["directory"] = fileUrlText(lease.directory, true);
    json["meetingID"] = lease.meetingID;
    json["epoch"] = lease.epoch;
    json["channelID"] = lease.channelID;
    json["providerMeetingID"] = lease.providerMeetingID;
    json["browserWindowID"] = lease.browserWindowID;
    json["hostStart"] = lease.hostStart;
    json["captureStart"] = lease.captureStart;
    json["renewedAt"] = lease.renewedAt;
    json["expiresAt"] = lease.expiresAt;
}

} // namespace mirvak
