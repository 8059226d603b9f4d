#include "MirvakCore/surfaces/DesktopSearchRecord.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

nlohmann::json DesktopSearchRecord::toJSON() const {
    return {
        {"uniqueIdentifier", uniqueIdentifier},
        {"domainIdentifier", domainIdentifier},
        {"title", title},
        {"displayName", displayName},
        {"contentDescription", contentDescription},
        {"keywords", keywords},
        {"duration", duration},
        {"startDate", json::referenceDate(startDate)},
        {"endDate", json::referenceDate(endDate)},
        {"textContent", textContent},
        {"fingerprint", fingerprint},
    };
}

DesktopSearchRecord DesktopSearchRecord::fromJSON(const nlohmann::json& object) {
    json::expectObject(object);
    DesktopSearchRecord record;
    record.uniqueIdentifier = json::required<std::string>(object, "uniqueIdentifier");
    record.domainIdentifier = json::required<std::string>(object, "domainIdentifier");
    record.title = json::required<std::string>(object, "title");
    record.displayName = json::required<std::string>(object, "displayName");
    record.contentDescription = json::required<std::string>(object, "contentDescription");
    record.keywords = json::required<std::vector<std::string>>(object, "keywords");
    record.duration = json::required<double>(object, "duration");
    record.startDate = json::requiredReferenceDate(object, "startDate");
    record.endDate = json::requiredReferenceDate(object, "endDate");
    record.textContent = json::required<std::string>(object, "textContent");
    record.fingerprint = json::required<std::string>(object, "fingerprint");
    return record;
}

} // namespace mirvak
