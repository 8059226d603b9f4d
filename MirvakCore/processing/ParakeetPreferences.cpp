#include "MirvakCore/processing/ParakeetPreferences.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <unistd.h>

namespace mirvak {

namespace {
constexpr const char* notReadyMessage =
    "Install Parakeet with script/setup_parakeet.py, then select its Python runtime and model manifest.";
}

ParakeetPreferences::ParakeetPreferences() {
    const std::string folder = (xdg::applicationSupport() / "Parakeet").string();
    pythonPath = folder + "/venv/bin/python";
    modelPath = folder + "/model/parakeet-model.json";
}

std::optional<std::filesystem::path> ParakeetPreferences::scriptURL(const ApplicationBundle& bundle) {
    return bundle.resource("parakeet_transcribe.py");
}

void ParakeetPreferences::validate(const ApplicationBundle& bundle) const {
    std::error_code error;
    const bool ready = pythonPath.starts_with("/") && std::filesystem::is_regular_file(pythonPath, error) &&
                       ::access(pythonPath.c_str(), X_OK) == 0 &&
                       modelPath.starts_with("/") &&
                       std::filesystem::path(modelPath).filename() == "parakeet-model.json" &&
                       ::access(modelPath.c_str(), R_OK) == 0 && scriptURL(bundle).has_value();
    if (!ready) {
        throw CatalogError::invalid(notReadyMessage);
    }
}

} // namespace mirvak
