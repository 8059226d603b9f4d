#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// How speakers are told apart: the speech helper's own diarizer, or the
// optional local Nemotron runtime run through its Python interpreter.
enum class DiarizationEngine {
    coreML,
    python,
};

inline constexpr std::array<DiarizationEngine, 2> allDiarizationEngines{DiarizationEngine::coreML,
                                                                        DiarizationEngine::python};

std::string_view toString(DiarizationEngine engine);
std::optional<DiarizationEngine> parseDiarizationEngine(std::string_view text);

// The speaker-diarization settings of post-recording processing.
struct DiarizationPreferences {
    bool enabled = false;
    std::optional<DiarizationEngine> engine;
    std::string pythonPath; // the Nemotron Python runtime
    std::string modelPath;  // the Nemotron model folder

    // Off, no engine chosen, and the runtime and model below
    // $XDG_DATA_HOME/Mirvak/Nemotron ("/venv/bin/python", "/model").
    DiarizationPreferences();

    // `engine`, or the speech helper's diarizer when none was chosen.
    DiarizationEngine effectiveEngine() const { return engine.value_or(DiarizationEngine::coreML); }

    // Strict: "enabled", "pythonPath" and "modelPath" are required; an
    // "engine" outside the two names fails the whole group.
    static DiarizationPreferences fromJSON(const nlohmann::json& json);

    bool operator==(const DiarizationPreferences&) const = default;
};

void to_json(nlohmann::json& json, const DiarizationPreferences& preferences);

} // namespace mirvak
