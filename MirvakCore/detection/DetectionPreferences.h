#pragma once

#include "MirvakCore/archive/library/manifest/MeetingProvider.h"

#include <array>
#include <optional>
#include <string>
#include <set>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

class UserDefaults;

// What meeting detection may do.
enum class DetectionMode {
    off,       // detection is switched off
    monitor,   // meetings are reported, nothing is recorded automatically
    automatic, // the detector starts, pauses, resumes and stops recordings
};

inline constexpr std::array<DetectionMode, 3> allDetectionModes{DetectionMode::off, DetectionMode::monitor,
                                                                 DetectionMode::automatic};

std::string_view toString(DetectionMode mode);
std::optional<DetectionMode> parseDetectionMode(std::string_view raw);

// The user's detection choices, stored as JSON under "detection.preferences".
struct DetectionPreferences {
    static constexpr double defaultGraceSeconds = 90;

    DetectionMode mode = DetectionMode::off;
    std::set<MeetingProvider> enabledProviders{MeetingProvider::meet, MeetingProvider::zoom, MeetingProvider::teams};
    // Seconds a confirmed meeting may go without signals; 60 to 120 once
    // normalized. Reading does not normalize.
    double graceSeconds = defaultGraceSeconds;
    bool globalHotkey = true;
    bool nativeDetection = true;
    bool browserDetection = true;

    // Brings graceSeconds into 60…120; a value that is not finite becomes 90.
    void normalize();
    // The same preferences, normalized.
    DetectionPreferences normalized() const;

    // Strict: all six keys are required with their types; an unknown mode
    // or provider fails the whole record.
    static DetectionPreferences fromJSON(const nlohmann::json& json);
    // The stored preferences, or the defaults when the key is missing or
    // does not decode.
    static DetectionPreferences load(const UserDefaults& defaults);
    // Stores the preferences under `defaultsKey`.
    void save(UserDefaults& defaults) const;
    // Compact JSON with the keys in the order of the fields above.
    std::string storedText() const;
    static constexpr std::string_view defaultsKey = "detection.preferences";

    bool operator==(const DetectionPreferences&) const = default;
};

void to_json(nlohmann::json& json, const DetectionPreferences& preferences);

} // namespace mirvak
