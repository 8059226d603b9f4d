#include "MirvakCore/detection/CaptureLease.h"

#include "MirvakCore/platform/FileUrl.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string_view>

namespace mirvak {

CaptureLease::CaptureLease(std::filesystem::path directory, std::string meetingID, std::string epoch,
                           std::string channelID, std::string providerMeetingID, std::int64_t browserWindowID,
                           double hostStart, double renewedAt, double expiresAt, std::optional<double> captureStart)
    : directory(std::move(directory)), meetingID(std::move(meetingID)), epoch(std::move(epoch)),
      channelID(std::move(channelID)), providerMeetingID(std::move(providerMeetingID)),
      browserWindowID(browserWindowID), hostStart(hostStart), captureStart(captureStart.value_or(renewedAt)),
      renewedAt(renewedAt), expiresAt(expiresAt) {}

bool CaptureLease::rulesHold() const {
    constexpr std::string_view channelPrefix = "browser:";
    constexpr std::size_t channelLimit = 240;
    constexpr std::size_t meetingIDLimit = 200;
    constexpr double longestLease = 5.0;
    const bool finite = std::isfinite(hostStart) && std::isfinite(captureStart) && std::isfinite(renewedAt) &&
                        std::isfinite(expiresAt);
    return directory.is_absolute() && Uuid::parse(meetingID) && Uuid::parse(epoch) &&
           channelID.starts_with(channelPrefix) && channelID.size() <= channelLimit && !providerMeetingID.empty() &&
           providerMeetingID.size() <= meetingIDLimit && browserWindowID >= 0 && finite &&
           expiresAt - renewedAt <= longestLease && renewedAt < expiresAt && captureStart <= renewedAt &&
           hostStart <= captureStart && hostStart >= 0;
}

bool CaptureLease::isCurrent(double hostTime) const {
    return std::isfinite(hostTime) && renewedAt <= hostTime && hostTime < expiresAt;
}

CaptureLease CaptureLease::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CaptureLease lease;
    lease.directory = pathFromFileUrl(json::required<std::string>(json, "directory")).value_or(std::filesystem::path());
    lease.meetingID = json::required<std::string>(json, "meetingID");
    lease.epoch = json::required<std::string>(json, "epoch");
    lease.channelID = json::required<std::string>(json, "channelID");
    lease.providerMeetingID = json::required<std::string>(json, "providerMeetingID");
    lease.browserWindowID = json::required<std::int64_t>(json, "browserWindowID");
    lease.hostStart = json::required<double>(json, "hostStart");
    lease.captureStart = json::required<double>(json, "captureStart");
    lease.renewedAt = json::required<double>(json, "renewedAt");
    lease.expiresAt = json::required<double>(json, "expiresAt");
    return lease;
}

void to_json(nlohmann::json& json, const CaptureLease& lease) {
    json = nlohmann::json::object();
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
