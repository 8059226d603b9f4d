/*
 * Converts a segment record to and from a JSON object with the same seven keys in both directions.
 */
#include "MirvakCore/archive/library/manifest/Segment.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

void to_json(nlohmann::json& json, const Segment& segment) {
    json = nlohmann::json::object();
    json["id"] = segment.id;
    json["sourceID"] = segment.sourceID;
    json["file"] = segment.file;
    json["start"] = segment.start;
    json["duration"] = segment.duration;
    json["bytes"] = segment.bytes;
    json["sha256"] = segment.sha256;
}

Segment Segment::fromJSON(const nlohmann::json& json) {
    // Checked before any key is looked up, so a value of another kind fails as a whole.
    json::expectObject(json);
    Segment segment;
    segment.id = json::required<std::string>(json, "id");
    segment.sourceID = json::required<std::string>(json, "sourceID");
    segment.file = json::required<std::string>(json, "file");
    segment.start = json::required<double>(json, "start");
    segment.duration = json::required<double>(json, "duration");
    // Read as a 64-bit integer, so sizes above 2 GiB keep their exact value, whereas the two times
    // are doubles and keep fractions of a second.
    segment.bytes = json::required<std::int64_t>(json, "bytes");
    segment.sha256 = json::required<std::string>(json, "sha256");
    return segment;
}

} // namespace mirvak
