#pragma once

#include "MirvakCore/archive/library/MeetingProvider.h"
#include "MirvakCore/detection/CaptureLease.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The capture lease for the chat of one browser tab: the shared record plus
// the provider whose chat is taken.
struct ChatCaptureLease : CaptureLease {
    MeetingProvider provider = MeetingProvider::meet;

    ChatCaptureLease() = default;
    // Without `captureStart` the capture starts at `renewedAt`. Does not
    // validate.
    ChatCaptureLease(std::filesystem::path directory, std::string meetingID, std::string epoch,
                     MeetingProvider provider, std::string channelID, std::string providerMeetingID,
                     std::int64_t browserWindowID, double hostStart, double renewedAt, double expiresAt,
                     std::optional<double> captureStart = std::nullopt);

    // The shared record's keys and `provider`, all required.
    static ChatCaptureLease fromJSON(const nlohmann::json& json);

    bool operator==(const ChatCaptureLease&) const = default;
};

void to_json(nlohmann::json& json, const ChatCaptureLease& lease);

} // namespace mirvak
