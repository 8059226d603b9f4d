#pragma once

#include "MirvakCore/platform/Date.h"

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One meeting's entry in the desktop search index, as DesktopSearchRecordBuilder
// makes it.
struct DesktopSearchRecord {
    std::string uniqueIdentifier; // the meeting's identifier
    std::string domainIdentifier;
    std::string title;
    std::string displayName;           // title, " — ", start date and time
    std::string contentDescription;    // at most 280 characters
    std::vector<std::string> keywords; // no two equal ignoring case
    double duration = 0;               // seconds, finite, not negative
    Date startDate;
    Date endDate;
    std::string textContent; // at most 200,000 bytes
    std::string fingerprint; // 64 lower-case hexadecimal digits

    bool operator==(const DesktopSearchRecord&) const = default;

    // Keys named after the fields, all required; dates as seconds since
    // 2001.
    nlohmann::json toJSON() const;
    static DesktopSearchRecord fromJSON(const nlohmann::json& json);
};

} // namespace mirvak
