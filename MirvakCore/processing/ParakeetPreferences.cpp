/*
 * Holds the paths of a Parakeet Python runtime and model manifest along with a live switch,
 * supplies default paths, and converts the settings to and from JSON. Decoding does not look at
 * the paths; whether they are usable is decided only by validate, against the file system as it is
 * at that moment.
 */
#include "MirvakCore/processing/ParakeetPreferences.h"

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

ParakeetPreferences::ParakeetPreferences() {
    const std::string folder = ProcessingToolDefaults::parakeetFolder().string();
    pythonPath = folder + "/venv/bin/python";
    modelPath = folder + "/model/parakeet-model.json";
}

std::optional<std::filesystem::path> ParakeetPreferences::scriptURL(const ApplicationBundle& bundle) {
    return bundle.resource("parakeet_transcribe.py");
}

void ParakeetPreferences::validate(const ApplicationBundle& bundle) const {
    std::error_code error;
    // A relative path would depend on the working directory, so both paths must start with a
    // slash. The error code overload turns a failed lookup into false instead of an exception. The
    // regular-file test is needed beside X_OK, which a searchable directory also passes.
    const bool ready = pythonPath.starts_with("/") && std::filesystem::is_regular_file(pythonPath, error) &&
                       ::access(pythonPath.c_str(), X_OK) == 0 &&
                       modelPath.starts_with("/") &&
                       std::filesystem::path(modelPath).filename() == "parakeet-model.json" &&
                       ::access(modelPath.c_str(), R_OK) == 0 && scriptURL(bundle).has_value();
    if (!ready) {
        throw CatalogError::invalid(notReadyMessage);
    }
}

ParakeetPreferences ParakeetPreferences::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    ParakeetPreferences preferences;
    // The three values read here replace whatever the constructor set, so the default paths do not
    // survive decoding.
    preferences.pythonPath = json::required<std::string>(json, "pythonPath");
    preferences.modelPath = json::required<std::string>(json, "modelPath");
    preferences.liveEnabled = json::required<bool>(json, "liveEnabled");
    return preferences;
}

void to_json(nlohmann::json& json, const ParakeetPreferences& preferences) {
    // Starting from a new object drops anything the caller's value held before.
    json = nlohmann::json::object();
    json["pythonPath"] = preferences.pythonPath;
    json["modelPath"] = preferences.modelPath;
    json["liveEnabled"] = preferences.liveEnabled;
}

} // namespace mirvak
