/*
 * Supplies the default diarization settings and carries them to JSON and back. Reading starts from
 * a default-constructed object and replaces its values, and both directions use the one set of
 * engine names that toString gives.
 */
#include "MirvakCore/processing/DiarizationPreferences.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/ProcessingToolDefaults.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(DiarizationEngine engine) {
    switch (engine) {
    case DiarizationEngine::coreML:
        return "coreML";
    case DiarizationEngine::python:
        return "python";
    }
    return {};
}

// Matches the exact spelling, case included. An engine must be listed in allDiarizationEngines as
// well as in toString, or its written name could not be read back.
std::optional<DiarizationEngine> parseDiarizationEngine(std::string_view text) {
    for (DiarizationEngine engine : allDiarizationEngines) {
        if (toString(engine) == text) {
            return engine;
        }
    }
    return std::nullopt;
}

DiarizationPreferences::DiarizationPreferences() {
    const std::string folder = ProcessingToolDefaults::nemotronFolder().string();
    pythonPath = folder + "/venv/bin/python";
    modelPath = folder + "/model";
}

DiarizationPreferences DiarizationPreferences::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    DiarizationPreferences preferences;
    preferences.enabled = json::required<bool>(json, "enabled");
    if (const auto text = json::optional<std::string>(json, "engine")) {
        preferences.engine = parseDiarizationEngine(*text);
        if (!preferences.engine) {
            throw json::DecodingError("Unknown diarization engine \"" + *text + "\".", {"engine"});
        }
    }
    preferences.pythonPath = json::required<std::string>(json, "pythonPath");
    preferences.modelPath = json::required<std::string>(json, "modelPath");
    return preferences;
}

void to_json(nlohmann::json& json, const DiarizationPreferences& preferences) {
    json = nlohmann::json::object();
    json["enabled"] = preferences.enabled;
    // The key is left out when no engine was chosen, so the settings read back as unchosen and
    // effectiveEngine() still decides, instead of fixing its present answer in the stored data.
    if (preferences.engine) {
        json["engine"] = std::string(toString(*preferences.engine));
    }
    json["pythonPath"] = preferences.pythonPath;
    json["modelPath"] = preferences.modelPath;
}

} // namespace mirvak
