#include "MirvakCore/processing/ProcessingExecutables.h"

#include "MirvakCore/platform/FileUrl.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/ProcessingPreferences.h"

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// Paths from the settings may be relative or empty ("choose a tool"); a
// file URL needs an absolute path, so such a value is anchored at the root.
// The job that uses the tool then reports it as not runnable.
std::filesystem::path anchored(const std::string& path) {
    std::filesystem::path value(path);
    return value.is_absolute() ? value : std::filesystem::path("/") / value;
}

std::filesystem::path fileUrl(const nlohmann::json& object, std::string_view key) {
    const std::string text = json::required<std::string>(object, key);
    auto path = pathFromFileUrl(text);
    if (!path) {
        throw json::DecodingError("\"" + std::string(key) + "\" is not a file URL");
    }
    return *path;
}

std::optional<std::filesystem::path> optionalFileUrl(const nlohmann::json& object, std::string_view key) {
    if (!object.contains(key)) {
        return std::nullopt;
    }
    return fileUrl(object, key);
}

} // namespace

ProcessingExecutables ProcessingExecutables::from(const ProcessingPreferences& preferences) {
    ProcessingExecutables executables;
    executables.whisper = anchored(preferences.whisperPath);
    executables.ffmpeg = anchored(preferences.ffmpegPath);
    executables.engineVersion = preferences.transcriptionEngineVersion();
    executables.parakeet = preferences.parakeetSettings();
    executables.llama = anchored(preferences.summarySettings().executablePath);
    executables.diarization = preferences.diarizationSettings();
    return executables;
}

ProcessingExecutables ProcessingExecutables::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    ProcessingExecutables executables;
    executables.whisper = fileUrl(json, "whisper");
    executables.ffmpeg = fileUrl(json, "ffmpeg");
    executables.engineVersion = json::required<std::string>(json, "engineVersion");
    executables.parakeet = json::optional<ParakeetPreferences>(json, "parakeet");
    executables.llama = optionalFileUrl(json, "llama");
    executables.diarization = json::optional<DiarizationPreferences>(json, "diarization");
    return executables;
}

void to_json(nlohmann::json& json, const ProcessingExecutables& executables) {
    json = nlohmann::json::object();
    json["whisper"] = fileUrlText(executables.whisper, false);
    json["ffmpeg"] = fileUrlText(executables.ffmpeg, false);
    json["engineVersion"] = executables.engineVersion;
    if (executables.parakeet) {
        json["parakeet"] = *executables.parakeet;
    }
    if (executables.llama) {
        json["llama"] = fileUrlText(*executables.llama, false);
    }
    if (executables.diarization) {
        json["diarization"] = *executables.diarization;
    }
}

} // namespace mirvak
