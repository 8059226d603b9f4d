#pragma once

#include "MirvakCore/archive/library/setup/SetupRequirements.h"
#include "MirvakCore/detection/DetectionPreferences.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

class SystemLog;
class UserDefaults;

// How the setup's microphone is chosen.
enum class MicrophoneMode { allInputs, systemDefault, selectedDevice };

// The wizard step last shown.
enum class OnboardingStep { welcome, preferences, permissions, review };

// A permission the setup guides the user through.
enum class SetupPermission { screen, microphone, accessibility };

// Everything the user chose during first-run setup and what the setup needs
// to resume, stored as compact JSON under "onboarding.v1". Equal only when
// every field is equal (an absent optional equals only an absent one).
struct OnboardingConfiguration {
    SetupRequirements requirements;
    // Absent: not chosen yet; readers of the recording options take true.
    std::optional<bool> applicationAudio;
    std::optional<bool> transcription;
    std::string browser = "chrome";
    std::optional<std::string> microphoneID;
    // Absent, and every mode but selectedDevice: the system default input.
    std::optional<MicrophoneMode> microphoneMode;
    DetectionMode mode = DetectionMode::automatic;
    bool completed = false;
    std::optional<bool> introductionDismissed;
    bool requestedScreen = false;
    bool requestedAccessibility = false;
    std::optional<OnboardingStep> wizardStep;
    std::optional<SetupPermission> permissionGuideToResume;

    static constexpr std::string_view defaultsKey = "onboarding.v1";

    // Strict about what it needs: a missing required member or a wrong
    // type fails the whole record. Lenient about values a newer version or
    // a hand edit may bring: an unknown microphone mode, wizard step or
    // guide to resume reads as absent, and an unknown detection mode as
    // `unknownMode`, so that one such value does not undo a finished setup.
    // Optional members may be missing or null. Older step names
    // ("meetings", "screen", "browser" …) are read as the step that
    // replaced them.
    static OnboardingConfiguration fromJSON(const nlohmann::json& json,
                                            DetectionMode unknownMode = DetectionMode::automatic);

    // The stored configuration, or, when none decodes, a fresh one: the
    // detection choices of the stored detection preferences (mode automatic
    // when none are stored at all) and the stored primary microphone. A
    // stored record that cannot be read is logged with the reason and left
    // in place. Reads only.
    static OnboardingConfiguration load(const UserDefaults& defaults);
    static OnboardingConfiguration load(const UserDefaults& defaults, const SystemLog& log);
    // Stores the record under "onboarding.v1"; a failed write keeps the
    // previous value.
    static void save(const OnboardingConfiguration& configuration, UserDefaults& defaults);

    bool operator==(const OnboardingConfiguration&) const = default;
};

void to_json(nlohmann::json& json, const OnboardingConfiguration& configuration);

} // namespace mirvak
