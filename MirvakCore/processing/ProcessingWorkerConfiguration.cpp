/*
 * Turns the settings a worker starts with from JSON into the struct and back. `read` only loads
 * the file and hands it to `fromJSON`, so what counts as a valid configuration is decided there.
 * `to_json` writes the same four keys, and a key changed on one side must change on the other.
 */
#include "MirvakCore/processing/ProcessingWorkerConfiguration.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/FileUrl.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

ProcessingWorkerConfiguration ProcessingWorkerConfiguration::read(const std::filesystem::path& file) {
    return fromJSON(Archive::decodeJson(file));
}

ProcessingWorkerConfiguration ProcessingWorkerConfiguration::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    ProcessingWorkerConfiguration configuration;
    const std::string catalog = json::required<std::string>(json, "catalog");
    auto path = pathFromFileUrl(catalog);
    // The catalog travels as a file URL text, not a plain path; text that yields no path becomes a
    // decoding error here.
    if (!path) {
        throw json::DecodingError("\"catalog\" is not a file URL");
    }
    configuration.catalog = *path;
    configuration.jobID = json::required<std::string>(json, "jobID");
    configuration.leaseToken = json::required<std::string>(json, "leaseToken");
    configuration.executables = json::required<ProcessingExecutables>(json, "executables");
    return configuration;
}

void to_json(nlohmann::json& json, const ProcessingWorkerConfiguration& configuration) {
    // Starts from an empty object, so nothing the target held before survives.
    json = nlohmann::json::object();
    json["catalog"] = fileUrlText(configuration.catalog, false);
    json["jobID"] = configuration.jobID;
    json["leaseToken"] = configuration.leaseToken;
    json["executables"] = configuration.executables;
}

} // namespace mirvak
