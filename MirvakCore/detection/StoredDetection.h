#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/platform/Date.h"

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One browser observation as the native-messaging host stored it in the
// detection inbox.
struct StoredDetection {
    // Twenty decimal digits (the host uptime at receipt in microseconds),
    // "_", an upper-case UUID: ids sort by time of receipt as plain text.
    std::string id;
    Date receivedAt;   // wall clock; stored to the whole second
    double uptime = 0; // host uptime at receipt, as the host passed it
    MeetingEvidence evidence;

    // The sequence part of an id: `uptime` (NaN and negatives as 0) in whole
    // microseconds, zero-padded to 20 digits.
    static std::string sequence(double uptime);

    static StoredDetection fromJSON(const nlohmann::json& json);

    bool operator==(const StoredDetection&) const = default;
};

void to_json(nlohmann::json& json, const StoredDetection& record);

} // namespace mirvak
