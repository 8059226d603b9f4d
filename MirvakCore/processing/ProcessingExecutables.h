#pragma once

#include "MirvakCore/processing/DiarizationPreferences.h"
#include "MirvakCore/processing/LiveTranscriptionPreferences.h"

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

struct ProcessingPreferences;

// The tools and engine data a processing worker hands to the job it runs.
// The worker never reads the user's settings itself: whoever starts it
// copies them in here. Paths are not checked on reading; each job checks
// what it uses when it needs it.
struct ProcessingExecutables {
    std::filesystem::path whisper;
    std::filesystem::path ffmpeg;
    // Copied into every transcript revision the worker makes; never checked.
    std::string engineVersion;
    // Only its Python runtime is used: the model comes from the job.
    std::optional<LiveTranscriptionPreferences> parakeet;
    // The local language-model tool (llama-cli or llama-server).
    std::optional<std::filesystem::path> llama;
    std::optional<DiarizationPreferences> diarization;

    // The values of the user's settings, with the stored defaults of each
    // group that is not stored, so that all six are always present.
    static ProcessingExecutables from(const ProcessingPreferences& preferences);

    // Strict: "whisper", "ffmpeg" (file URL texts, or a bare tool name) and
    // "engineVersion" are required; the other three are read as absent
    // when missing.
    static ProcessingExecutables fromJSON(const nlohmann::json& json);

    // The tool to start, when a job is about to run it: a bare name (a tool
    // the settings name without a folder, not found on PATH when the
    // configuration was written) is looked up on PATH again, as a shell
    // would. Throws `CatalogError::invalid` "<name> was not found. Install
    // it, or choose where it is in Processing settings." when it is still
    // not there; a path is returned as it is.
    static std::filesystem::path resolved(const std::filesystem::path& tool);

    bool operator==(const ProcessingExecutables&) const = default;
};

// Paths are written as percent-encoded file URL texts, bare tool names as
// they are; absent optionals are left out.
void to_json(nlohmann::json& json, const ProcessingExecutables& executables);

} // namespace mirvak
