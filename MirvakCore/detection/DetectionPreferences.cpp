/*
 * Converts the detection choices to and from JSON text and keeps them in the user defaults under
 * one key. Loading is all or nothing: text that fails to decode gives the defaults, with detection
 * off. Decoding leaves the grace interval as stored, so a caller that needs it in range must
 * normalize.
 */
#include "MirvakCore/detection/DetectionPreferences.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace mirvak {

// These words are what gets stored and what `parseDetectionMode` compares against; changing one
// makes stored preferences with the old word undecodable.
std::string_view toString(DetectionMode mode) {
    switch (mode) {
    case DetectionMode::off:
        return "off";
    case DetectionMode::monitor:
        return "monitor";
    case DetectionMode::automatic:
        return "automatic";
    }
    return "off";
}

// The comparison is exact, so "Monitor" gives nothing. A mode missing from `allDetectionModes`
// could be written but not read back.
std::optional<DetectionMode> parseDetectionMode(std::string_view raw) {
    for (DetectionMode mode : allDetectionModes) {
        if (toString(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

void DetectionPreferences::normalize() {
    // NaN would pass through the clamp below unchanged, because its comparisons are false.
    // Infinity takes this path too and becomes 90 rather than 120.
    if (!std::isfinite(graceSeconds)) {
        graceSeconds = defaultGraceSeconds;
        return;
    }
    // For example, 45 becomes 60, 75 stays and 300 becomes 120.
    graceSeconds = std::min(std::max(graceSeconds, 60.0), 120.0);
}

DetectionPreferences DetectionPreferences::normalized() const {
    DetectionPreferences copy = *this;
    copy.normalize();
    return copy;
}

DetectionPreferences DetectionPreferences::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    DetectionPreferences preferences;
    const auto mode = json::required<std::string>(json, "mode");
    const auto parsed = parseDetectionMode(mode);
    if (!parsed) {
        throw json::DecodingError("mode: unknown detection mode \"" + mode + "\"");
    }
    preferences.mode = *parsed;
    // A fresh object starts with three providers enabled; without clearing, a provider the user
    // switched off would come back on reading.
    preferences.enabledProviders.clear();
    for (const auto& provider : json::required<std::vector<MeetingProvider>>(json, "enabledProviders")) {
        preferences.enabledProviders.insert(provider);
    }
    preferences.graceSeconds = json::required<double>(json, "graceSeconds");
    preferences.globalHotkey = json::required<bool>(json, "globalHotkey");
    preferences.nativeDetection = json::required<bool>(json, "nativeDetection");
    preferences.browserDetection = json::required<bool>(json, "browserDetection");
    return preferences;
}

DetectionPreferences DetectionPreferences::load(const UserDefaults& defaults) {
    const auto stored = defaults.data(defaultsKey);
    if (!stored) {
        return {};
    }
    try {
        return fromJSON(json::parse(*stored));
    } catch (const std::exception&) {
        // One bad key resets every choice, as for missing preferences.
        return {};
    }
}

std::string DetectionPreferences::storedText() const {
    // The ordered type keeps keys as inserted, while plain `nlohmann::json`, used in `to_json`
    // below, sorts them by name.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["mode"] = std::string(toString(mode));
    auto providers = nlohmann::ordered_json::array();
    // The set yields the providers in enum order without duplicates, so equal choices give the
    // same text.
    for (MeetingProvider provider : enabledProviders) {
        providers.push_back(std::string(toString(provider)));
    }
    json["enabledProviders"] = std::move(providers);
    json["graceSeconds"] = graceSeconds;
    json["globalHotkey"] = globalHotkey;
    json["nativeDetection"] = nativeDetection;
    json["browserDetection"] = browserDetection;
    return json::compactOrdered(json);
}

void DetectionPreferences::save(UserDefaults& defaults) const {
    defaults.setData(defaultsKey, storedText());
}

void to_json(nlohmann::json& json, const DetectionPreferences& preferences) {
    json = nlohmann::json::object();
    json["mode"] = toString(preferences.mode);
    auto providers = nlohmann::json::array();
    for (MeetingProvider provider : preferences.enabledProviders) {
        providers.push_back(toString(provider));
    }
    json["enabledProviders"] = std::move(providers);
    json["graceSeconds"] = preferences.graceSeconds;
    json["globalHotkey"] = preferences.globalHotkey;
    json["nativeDetection"] = preferences.nativeDetection;
    json["browserDetection"] = preferences.browserDetection;
}

} // namespace mirvak
