/*
 * Converts the two paths to and from a JSON object. An empty pythonPath is still written, because
 * fromJSON requires both keys and would reject an object that left one out.
 */
#include "MirvakCore/archive/library/capture/LiveTranscriptionConfiguration.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

void to_json(nlohmann::json& json, const LiveTranscriptionConfiguration& configuration) {
    json = nlohmann::json::object();
    json["pythonPath"] = configuration.pythonPath;
    json["modelPath"] = configuration.modelPath;
}

LiveTranscriptionConfiguration LiveTranscriptionConfiguration::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    LiveTranscriptionConfiguration configuration;
    configuration.pythonPath = json::required<std::string>(json, "pythonPath");
    configuration.modelPath = json::required<std::string>(json, "modelPath");
    return configuration;
}

} // namespace mirvak
