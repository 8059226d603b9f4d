/*
 * Supplies default Parakeet paths, checks the chosen ones on request and converts the settings to
 * and from JSON. Reading starts from a default object and then replaces all three fields, so a
 * missing key is refused instead of quietly keeping its default. Writing uses the same three keys
 * that reading requires, so the two must change together. Neither conversion looks at the disk;
 * only validate does.
 */
#include "MirvakCore/processing/LiveTranscriptionPreferences.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/ProcessingToolDefaults.h"

#include <unistd.h>

namespace mirvak {

namespace {
constexpr const char* notReadyMessage =
    "Install Parakeet with script/setup_parakeet.py, then select its Python runtime and model manifest.";
}

LiveTranscriptionPreferences::LiveTranscriptionPreferences() {
    const std::string folder = ProcessingToolDefaults::parakeetFolder().string();
    pythonPath = folder + "/venv/bin/python";
    modelPath = folder + "/model/parakeet-model.json";
}

std::optional<std::filesystem::path> LiveTranscriptionPreferences::scriptURL(const ApplicationBundle& bundle) {
    return bundle.resource("parakeet_transcribe.py");
}

void LiveTranscriptionPreferences::validate(const ApplicationBundle& bundle) const {
    std::error_code error;
    // The tests stop at the first false one, so a relative path such as "venv/bin/python" is
    // refused before it could be resolved against the working directory. The error_code form turns
    // a failed lookup into false instead of an exception.
    const bool ready = pythonPath.starts_with("/") && std::filesystem::is_regular_file(pythonPath, error) &&
                       ::access(pythonPath.c_str(), X_OK) == 0 &&
                       modelPath.starts_with("/") &&
                       std::filesystem::path(modelPath).filename() == "parakeet-model.json" &&
                       ::access(modelPath.c_str(), R_OK) == 0 && scriptURL(bundle).has_value();
    if (!ready) {
        throw CatalogError::invalid(notReadyMessage);
    }
}

LiveTranscriptionPreferences LiveTranscriptionPreferences::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    LiveTranscriptionPreferences preferences;
    preferences.pythonPath = json::required<std::string>(json, "pythonPath");
    preferences.modelPath = json::required<std::string>(json, "modelPath");
    preferences.liveEnabled = json::required<bool>(json, "liveEnabled");
    return preferences;
}

void to_json(nlohmann::json& json, const LiveTranscriptionPreferences& preferences) {
    json = nlohmann::json::object();
    json["pythonPath"] = preferences.pythonPath;
    json["modelPath"] = preferences.modelPath;
    json["liveEnabled"] = preferences.liveEnabled;
}

} // namespace mirvak
