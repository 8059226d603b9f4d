/*
 * Converts the chat lease to and from JSON by letting the shared record handle its own keys and
 * adding the provider on top, so the common layout is defined in one place.
 */
#include "MirvakCore/detection/ChatCaptureLease.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

ChatCaptureLease::ChatCaptureLease(std::filesystem::path directory, std::string meetingID, std::string epoch,
                                   MeetingProvider provider, std::string channelID, std::string providerMeetingID,
                                   std::int64_t browserWindowID, double hostStart, double renewedAt,
                                   double expiresAt, std::optional<double> captureStart)
    : CaptureLease(std::move(directory), std::move(meetingID), std::move(epoch), std::move(channelID),
                   std::move(providerMeetingID), browserWindowID, hostStart, renewedAt, expiresAt, captureStart),
      provider(provider) {}

ChatCaptureLease ChatCaptureLease::fromJSON(const nlohmann::json& json) {
    ChatCaptureLease lease;
    // Assigns only the shared part of the object; the provider still holds its default after this.
    static_cast<CaptureLease&>(lease) = CaptureLease::fromJSON(json);
    lease.provider = json::required<MeetingProvider>(json, "provider");
    return lease;
}

void to_json(nlohmann::json& json, const ChatCaptureLease& lease) {
    // The cast selects the shared record's overload; without it this function would call itself
    // without end.
    to_json(json, static_cast<const CaptureLease&>(lease));
    json["provider"] = lease.provider;
}

} // namespace mirvak
