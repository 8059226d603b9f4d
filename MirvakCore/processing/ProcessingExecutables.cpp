#include "MirvakCore/processing/ProcessingExecutables.h"

#include "MirvakCore/platform/FileUrl.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "MirvakCore/processing/ProcessingToolDefaults.h"

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// A setting without a folder names a tool on PATH ("llama-cli"), never a
// file at the root: it is found there now, or kept bare for the job to
// look up again when it runs.
bool isBareName(std::string_view text) {
    return !text.empty() && text.find('/') == std::string_view::npos;
}

// Paths from the settings may be relative or empty ("choose a tool"); a
// file URL needs an absolute path, so such a value is anchored at the root.
// The job that uses the tool then reports it as not runnable.
std::filesystem::path anchored(const std::string& path) {
    if (isBareName(path)) {
        return ProcessingToolDefaults::onPath(path);
    }
    std::filesystem::path value(path);
    return value.is_absolute() ? value : std::filesystem::path("/") / value;
}

std::string toolText(const std::filesystem::path& tool) {
    return tool.is_relative() ? tool.string() : fileUrlText(tool, false);
}

std::filesystem::path fileUrl(const nlohmann::json& object, std::string_view key) {
    const std::string text = json::required<std::string>(object, key);
    if (isBareName(text) && text.find(':') == std::string::npos) {
        return text;
    }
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
    executables.parakeet = preferences.liveTranscriptionSettings();
    executables.llama = anchored(preferences.summarySettings().executablePath);
    executables.diarization = preferences.diarizationSettings();
    return executables;
}

std::filesystem::path ProcessingExecutables::resolved(const std::filesystem::path& tool) {
    if (!tool.is_relative()) {
        return tool;
    }
    const std::filesystem::path found = ProcessingToolDefaults::onPath(tool.string());
    if (found.is_relative()) {
        throw CatalogError::invalid(tool.string() +
                                    " was not found. Install it, or choose where it is in Processing settings.");
    }
    return found;
}

ProcessingExecutables ProcessingExecutables::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    ProcessingExecutables executables;
    executables.whisper = fileUrl(json, "whisper");
    executables.ffmpeg = fileUrl(json, "ffmpeg");
    executables.engineVersion = json::required<std::string>(json, "engineVersion");
    executables.parakeet = json::optional<LiveTranscriptionPreferences>(json, "parakeet");
    executables.llama = optionalFileUrl(json, "llama");
    executables.diarization = json::optional<DiarizationPreferences>(json, "diarization");
    return executables;
}

void to_json(nlohmann::json& json, const ProcessingExecutables& executables) {
    json = nlohmann::json::object();
    json["whisper"] = toolText(executables.whisper);
    json["ffmpeg"] = toolText(executables.ffmpeg);
    json["engineVersion"] = executables.engineVersion;
    if (executables.parakeet) {
        json["parakeet"] = *executables.parakeet;
    }
    if (executables.llama) {
        json["llama"] = toolText(*executables.llama);
    }
    if (executables.diarization) {
        json["diarization"] = *executables.diarization;
    }
}

} // namespace mirvak
