/*
 * Stores the recording quality as compact JSON under one defaults key and reads it back,
 * normalizing in both directions.
 */
#include "Mirvak/recorder/RecordingQualityPersistence.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <nlohmann/json.hpp>

namespace mirvak {

void RecordingQualityPersistence::save(const RecordingQuality& quality, UserDefaults& defaults) {
    try {
        // Conversion and storing share the try block, so a standard exception from either is
        // logged and the caller is not told.
        defaults.setData(key, json::compact(nlohmann::json(quality.normalized())));
    } catch (const std::exception& error) {
        SystemLog("RecorderSettings").error(std::string("Setting ") + std::string(key) + " could not be saved: " + error.what());
    }
}

RecordingQuality RecordingQualityPersistence::load(const UserDefaults& defaults) {
    if (const auto stored = defaults.data(key)) {
        try {
            // Normalized again because the stored value may not come from save().
            return RecordingQuality::fromJSON(json::parse(*stored)).normalized();
        } catch (const std::exception&) {
            // Unreadable or of another shape: the standard preset.
        }
    }
    return RecordingQuality::standard();
}

} // namespace mirvak
