#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The application's short-lived permission for the native-messaging hosts
// to take something of one browser tab (its chat, its speaker tags) into the
// recording under way: the record the chat and speaker capture leases share.
// All four times are host uptime seconds, and
//   0 <= hostStart <= captureStart <= renewedAt < expiresAt <= renewedAt + 5,
// so a lease left behind by an application that stopped renewing it lapses
// on its own.
struct CaptureLease {
    std::filesystem::path directory; // the recording meeting's folder
    std::string meetingID;           // UUID text
    std::string epoch;               // UUID text naming this capture
    std::string channelID;           // "browser:…", at most 240 bytes
    std::string providerMeetingID;   // 1…200 bytes
    std::int64_t browserWindowID = 0;
    double hostStart = 0; // the manifest's hostStart
    double captureStart = 0;
    double renewedAt = 0;
    double expiresAt = 0;

    CaptureLease() = default;
    // Without `captureStart` the capture starts at `renewedAt`. Does not
    // validate.
    CaptureLease(std::filesystem::path directory, std::string meetingID, std::string epoch, std::string channelID,
                 std::string providerMeetingID, std::int64_t browserWindowID, double hostStart, double renewedAt,
                 double expiresAt, std::optional<double> captureStart = std::nullopt);

    // Whether the rules above hold, with an absolute directory, UUID texts
    // for the meeting and the epoch, a "browser:" channel of at most 240
    // bytes, a provider meeting id of 1…200 bytes, a window id of 0 or more
    // and finite times. Each lease store names its own refusal.
    bool rulesHold() const;

    // Whether the lease holds at `hostTime`: finite and in
    // [renewedAt, expiresAt).
    bool isCurrent(double hostTime) const;

    // `directory` is its file URL text; all keys are required. A directory
    // text that is no local file URL decodes to an empty path, which
    // `rulesHold` refuses.
    static CaptureLease fromJSON(const nlohmann::json& json);

    bool operator==(const CaptureLease&) const = default;
};

void to_json(nlohmann::json& json, const CaptureLease& lease);

} // namespace mirvak
