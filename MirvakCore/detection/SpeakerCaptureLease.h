#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The application's short-lived permission for the native-messaging hosts
// to take the speaker tags of one browser tab into the recording under way. All four
// times are host uptime seconds, and
//   0 <= hostStart <= captureStart <= renewedAt < expiresAt <= renewedAt + 5,
// so a lease left behind by an application that stopped renewing it lapses
// on its own.
struct SpeakerCaptureLease {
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

    SpeakerCaptureLease() = default;
    // Without `captureStart` the capture starts at `renewedAt`. Does not
    // validate.
    SpeakerCaptureLease(std::filesystem::path directory, std::string meetingID, std::string epoch,
                        std::string channelID, std::string providerMeetingID, std::int64_t browserWindowID,
                        double hostStart, double renewedAt, double expiresAt,
                        std::optional<double> captureStart = std::nullopt);

    // Throws "Invalid speaker recording lease" when a rule above is broken,
    // the directory is no absolute path, or an id is not UUID text.
    void validate() const;

    // `directory` is its file URL text; all keys are required. A directory
    // text that is no local file URL decodes to an empty path, which
    // `validate` refuses.
    static SpeakerCaptureLease fromJSON(const nlohmann::json& json);

    bool operator==(const SpeakerCaptureLease&) const = default;
};

void to_json(nlohmann::json& json, const SpeakerCaptureLease& lease);

} // namespace mirvak
