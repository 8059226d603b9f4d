/*
 * Reads the switch of automatic processing from the user defaults; with nothing stored, or when
 * parsing the JSON or reading "enabled" throws, the result is the plain defaults, so automatic
 * processing stays off.
 */
#include "Mirvak/processing/ProcessingPreferences.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <exception>

#include <nlohmann/json.hpp>

namespace mirvak {

ProcessingPreferences ProcessingPreferences::load(const UserDefaults& defaults) {
    ProcessingPreferences preferences;
    const auto stored = defaults.data(defaultsKey);
    if (!stored) {
        return preferences;
    }
    try {
        const nlohmann::json value = json::parse(*stored);
        preferences.enabled = json::required<bool>(value, "enabled");
    } catch (const std::exception&) {
        return {};
    }
    return preferences;
}

} // namespace mirvak
