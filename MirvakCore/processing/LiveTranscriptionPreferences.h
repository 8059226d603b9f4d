#pragma once

#include "MirvakCore/platform/ApplicationBundle.h"

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Where the user's Parakeet runtime lives: a Python runtime and a model
// manifest installed by the user, run with the worker script shipped with
// the application ("parakeet_transcribe.py" among its resources).
struct LiveTranscriptionPreferences {
    std::string pythonPath;
    std::string modelPath;
    bool liveEnabled = true;

    // The default runtime below the application-support folder:
    // <support>/Parakeet/venv/bin/python and
    // <support>/Parakeet/model/parakeet-model.json, live transcript on.
    LiveTranscriptionPreferences();

    // The shipped worker script, absent when the application lacks it.
    static std::optional<std::filesystem::path> scriptURL(const ApplicationBundle& bundle = ApplicationBundle::running());

    // Throws `CatalogError` (invalid) with the one message "Install Parakeet
    // with script/setup_parakeet.py, then select its Python runtime and
    // model manifest." unless the runtime is an executable at an absolute
    // path, the manifest is a readable "parakeet-model.json" at an absolute
    // path, and the worker script is present.
    void validate(const ApplicationBundle& bundle = ApplicationBundle::running()) const;

    // Strict: "pythonPath", "modelPath" and "liveEnabled" are all required.
    static LiveTranscriptionPreferences fromJSON(const nlohmann::json& json);

    bool operator==(const LiveTranscriptionPreferences&) const = default;
};

void to_json(nlohmann::json& json, const LiveTranscriptionPreferences& preferences);

} // namespace mirvak
