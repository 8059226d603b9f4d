/*
 * Reads and writes the one sentiment switch as a JSON object; a missing "enabled" key is an error
 * in `fromJSON`, so the default of the struct never stands in for it.
 */
#include "MirvakCore/processing/SentimentPreferences.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

SentimentPreferences SentimentPreferences::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    SentimentPreferences preferences;
    preferences.enabled = json::required<bool>(json, "enabled");
    return preferences;
}

void to_json(nlohmann::json& json, const SentimentPreferences& preferences) {
    json = nlohmann::json::object();
    json["enabled"] = preferences.enabled;
}

} // namespace mirvak
