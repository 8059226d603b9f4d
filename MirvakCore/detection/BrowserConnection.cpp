#include "MirvakCore/detection/BrowserConnection.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

BrowserConnection BrowserConnection::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    BrowserConnection connection;
    connection.schemaVersion = json::required<std::int64_t>(json, "schemaVersion");
    connection.browser = json::required<std::string>(json, "browser");
    connection.extensionVersion = json::required<std::string>(json, "extensionVersion");
    connection.receivedAt = json::requiredReferenceDate(json, "receivedAt");
    return connection;
}

void to_json(nlohmann::json& json, const BrowserConnection& connection) {
    json = nlohmann::json::object();
    json["schemaVersion"] = connection.schemaVersion;
    json["browser"] = connection.browser;
    json["extensionVersion"] = connection.extensionVersion;
    json["receivedAt"] = json::referenceDate(connection.receivedAt);
}

} // namespace mirvak
