/*
 * Derives a status line from a source's health and converts that health to and from JSON. The
 * reader requires the same keys that the writer always emits, so a change to one side has to be
 * matched in the other.
 */
#include "MirvakCore/archive/library/capture/TrackHealth.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string TrackHealth::status(double now) const {
    // The order of the tests sets the priority: an error hides everything else, and old samples
    // hide the commit state. A source that has committed segments but has been silent for 6
    // seconds therefore reads as missing samples.
    if (error) {
        return "Degraded";
    }
    if (!lastCallback) {
        return "Waiting for samples";
    }
    // The earlier test guarantees that lastCallback holds a value here.
    if (now - *lastCallback > missingSamplesAfter) {
        return "Missing samples";
    }
    if (committedThrough > 0) {
        return "Capturing \u00B7 segment verified";
    }
    return "Capturing \u00B7 uncommitted";
}

void to_json(nlohmann::json& json, const TrackHealth& health) {
    json = nlohmann::json::object();
    json["id"] = health.id;
    json::setOptional(json, "lastCallback", health.lastCallback);
    json::setOptional(json, "startedAt", health.startedAt);
    json::setOptional(json, "audioLevel", health.audioLevel);
    json["writtenThrough"] = health.writtenThrough;
    json["committedThrough"] = health.committedThrough;
    json["committedBytes"] = health.committedBytes;
    json["dropped"] = health.dropped;
    json::setOptional(json, "error", health.error);
}

TrackHealth TrackHealth::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    TrackHealth health;
    health.id = json::required<std::string>(json, "id");
    health.lastCallback = json::optional<double>(json, "lastCallback");
    health.startedAt = json::optional<double>(json, "startedAt");
    health.audioLevel = json::optional<double>(json, "audioLevel");
    health.writtenThrough = json::required<double>(json, "writtenThrough");
    health.committedThrough = json::required<double>(json, "committedThrough");
    health.committedBytes = json::required<std::int64_t>(json, "committedBytes");
    health.dropped = json::required<std::int64_t>(json, "dropped");
    health.error = json::optional<std::string>(json, "error");
    return health;
}

} // namespace mirvak
