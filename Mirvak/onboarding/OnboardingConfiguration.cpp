/*
 * Stores the setup configuration as JSON under one user-defaults key and reads it back. Loading
 * first builds a fresh configuration from the installed browsers, the detection preferences and
 * the stored primary microphone, then returns the saved one in its place if that can be read. The
 * two are not merged, except that the fresh detection mode replaces a saved mode with an unknown
 * name. Reading and writing must use the same member names, and three of the enumerations pass
 * through name tables in both directions.
 */
#include "Mirvak/onboarding/OnboardingConfiguration.h"

#include "Mirvak/onboarding/SystemBrowserSetup.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

// These names are the stored form. Renaming one makes values saved under the old name read as
// absent, unless the old name stays in the table as a further entry, as is done for the steps.
constexpr std::array<std::pair<std::string_view, MicrophoneMode>, 3> microphoneModes{{
    {"allInputs", MicrophoneMode::allInputs},
    {"systemDefault", MicrophoneMode::systemDefault},
    {"selectedDevice", MicrophoneMode::selectedDevice},
}};

// The current names first; the older names only ever read.
constexpr std::array<std::pair<std::string_view, OnboardingStep>, 11> steps{{
    {"welcome", OnboardingStep::welcome},
    {"preferences", OnboardingStep::preferences},
    {"permissions", OnboardingStep::permissions},
    {"review", OnboardingStep::review},
    {"meetings", OnboardingStep::preferences},
    {"audio", OnboardingStep::preferences},
    {"recording", OnboardingStep::preferences},
    {"screen", OnboardingStep::permissions},
    {"microphone", OnboardingStep::permissions},
    {"accessibility", OnboardingStep::permissions},
    {"browser", OnboardingStep::review},
}};

constexpr std::array<std::pair<std::string_view, SetupPermission>, 3> permissions{{
    {"screen", SetupPermission::screen},
    {"microphone", SetupPermission::microphone},
    {"accessibility", SetupPermission::accessibility},
}};

// Returns the first name that fits, so the order of a table matters: `preferences` is written as
// "preferences" and never as "meetings" or "audio", which stand further down. A setup saved with
// "audio" therefore changes to the current name at its next save. A value missing from the table
// gets the first name.
template <class E, std::size_t N>
std::string_view nameOf(const std::array<std::pair<std::string_view, E>, N>& table, E value) {
    for (const auto& [name, candidate] : table) {
        if (candidate == value) {
            return name;
        }
    }
    return table.front().first;
}

// An optional enumeration member: absent when missing, null or a string
// that names none of the values (a later version may add some); a value of
// another type still fails.
template <class E, std::size_t N>
std::optional<E> optionalMember(const nlohmann::json& object, std::string_view key,
                                const std::array<std::pair<std::string_view, E>, N>& table) {
    const auto raw = json::optional<std::string>(object, key);
    if (!raw) {
        return std::nullopt;
    }
    for (const auto& [name, value] : table) {
        if (name == *raw) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<bool> optionalBoolean(const nlohmann::json& object, std::string_view key) {
    return json::optional<bool>(object, key);
}

} // namespace

// An exception from any member abandons the whole object, so a caller never receives a half-filled
// configuration. The optional members can be missing without that effect.
OnboardingConfiguration OnboardingConfiguration::fromJSON(const nlohmann::json& json, DetectionMode unknownMode) {
    json::expectObject(json);
    OnboardingConfiguration configuration;
    configuration.requirements = json::required<SetupRequirements>(json, "requirements");
    configuration.applicationAudio = optionalBoolean(json, "applicationAudio");
    configuration.transcription = optionalBoolean(json, "transcription");
    configuration.browser = json::required<std::string>(json, "browser");
    configuration.microphoneID = json::optional<std::string>(json, "microphoneID");
    configuration.microphoneMode = optionalMember(json, "microphoneMode", microphoneModes);
    // The member itself is required, but a name that parseDetectionMode does not know gives
    // `unknownMode` instead of a failure.
    configuration.mode = parseDetectionMode(json::required<std::string>(json, "mode")).value_or(unknownMode);
    configuration.completed = json::required<bool>(json, "completed");
    configuration.introductionDismissed = optionalBoolean(json, "introductionDismissed");
    configuration.requestedScreen = json::required<bool>(json, "requestedScreen");
    configuration.requestedAccessibility = json::required<bool>(json, "requestedAccessibility");
    configuration.wizardStep = optionalMember(json, "wizardStep", steps);
    configuration.permissionGuideToResume = optionalMember(json, "permissionGuideToResume", permissions);
    return configuration;
}

void to_json(nlohmann::json& json, const OnboardingConfiguration& configuration) {
    // Starts from an empty object, so nothing the caller's value held before is left in the
    // output.
    json = nlohmann::json::object();
    json["requirements"] = configuration.requirements;
    json::setOptional(json, "applicationAudio", configuration.applicationAudio);
    json::setOptional(json, "transcription", configuration.transcription);
    json["browser"] = configuration.browser;
    json::setOptional(json, "microphoneID", configuration.microphoneID);
    // Written only when set; a missing member reads back as no value, which keeps "not chosen"
    // apart from each real mode.
    if (configuration.microphoneMode) {
        json["microphoneMode"] = nameOf(microphoneModes, *configuration.microphoneMode);
    }
    json["mode"] = toString(configuration.mode);
    json["completed"] = configuration.completed;
    json::setOptional(json, "introductionDismissed", configuration.introductionDismissed);
    json["requestedScreen"] = configuration.requestedScreen;
    json["requestedAccessibility"] = configuration.requestedAccessibility;
    if (configuration.wizardStep) {
        json["wizardStep"] = nameOf(steps, *configuration.wizardStep);
    }
    if (configuration.permissionGuideToResume) {
        json["permissionGuideToResume"] = nameOf(permissions, *configuration.permissionGuideToResume);
    }
}

OnboardingConfiguration OnboardingConfiguration::load(const UserDefaults& defaults) {
    return load(defaults, SystemLog("Onboarding"));
}

OnboardingConfiguration OnboardingConfiguration::load(const UserDefaults& defaults, const SystemLog& log) {
    OnboardingConfiguration fresh;
    // A new setup offers a browser this computer has.
    if (const std::vector<std::string> installed = SystemBrowserSetup::installedBrowsers(); !installed.empty()) {
        // The first browser in the list wins. With none installed, the configuration's built-in
        // default stays.
        fresh.browser = installed.front();
    }
    const DetectionPreferences preferences = DetectionPreferences::load(defaults);
    fresh.requirements.nativeMeetings = preferences.nativeDetection;
    fresh.requirements.browserMeetings = preferences.browserDetection;
    // The preferred mode counts only if preferences were actually stored; otherwise a new setup
    // starts with automatic detection, whatever mode the loaded preferences carry.
    fresh.mode = defaults.contains(DetectionPreferences::defaultsKey) ? preferences.mode : DetectionMode::automatic;
    // An empty stored id is treated as no choice, so the microphone is left unset.
    if (auto primary = defaults.string("capture.primaryMic"); primary && !primary->empty()) {
        fresh.microphoneID = std::move(primary);
    }
    if (const auto stored = defaults.data(defaultsKey)) {
        try {
            // A successful read discards the rest of `fresh`: a saved browser is kept even if it
            // is no longer among those installed.
            return fromJSON(json::parse(*stored), fresh.mode);
        } catch (const std::exception& error) {
            // The fresh configuration stands in; the unreadable data stays
            // stored until the next save replaces it.
            log.error(std::string("The saved recording setup could not be read, so setup starts afresh: ")
                      + error.what());
        }
    }
    return fresh;
}

// Writes the whole configuration over the previous data, so a change made elsewhere since the last
// load is lost unless the caller's copy contains it.
void OnboardingConfiguration::save(const OnboardingConfiguration& configuration, UserDefaults& defaults) {
    defaults.setData(defaultsKey, json::compact(nlohmann::json(configuration)));
}

} // namespace mirvak
