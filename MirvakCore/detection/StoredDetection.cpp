/*
 * Converts stored browser observations to and from JSON and makes the sortable number that starts
 * their ids.
 */
#include "MirvakCore/detection/StoredDetection.h"

#include "MirvakCore/platform/Json.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace mirvak {

// An uptime of 1.5 s becomes 1500000 and is padded to "00000000000001500000"; without the padding,
// ids would not sort by time as text.
std::string StoredDetection::sequence(double uptime) {
    const double clamped = std::isnan(uptime) || uptime < 0 ? 0 : uptime;
    const double microseconds = std::trunc(clamped * 1'000'000);
    // Beyond the range of the integer the id saturates instead of wrapping.
    constexpr double ceiling = 18446744073709549568.0; // largest double below 2^64
    // Infinity is capped here as well, and converting a double beyond the integer's range would be
    // undefined. The cap itself has 20 digits, so the width holds.
    const auto value = static_cast<unsigned long long>(std::min(microseconds, ceiling));
    return fmt::format("{:020}", value);
}

StoredDetection StoredDetection::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    StoredDetection record;
    record.id = json::required<std::string>(json, "id");
    record.receivedAt = json::requiredDate(json, "receivedAt");
    record.uptime = json::required<double>(json, "uptime");
    record.evidence = json::required<MeetingEvidence>(json, "evidence");
    return record;
}

void to_json(nlohmann::json& json, const StoredDetection& record) {
    json = nlohmann::json::object();
    json["id"] = record.id;
    json["receivedAt"] = json::iso8601(record.receivedAt);
    json["uptime"] = record.uptime;
    json["evidence"] = record.evidence;
}

} // namespace mirvak
