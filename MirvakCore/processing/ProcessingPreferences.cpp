/*
 * Reads and writes the processing preferences as one JSON document and derives the engine, model
 * path, language and version label from them. `load` passes the stored text through `fromJSON` and
 * falls back to a default-constructed value on failure; `save` writes what `to_json` builds, so
 * those two functions must agree on keys and on which are required. The derived getters all start
 * from `effectiveTranscriptionEngine`, which keeps model, language and version in step with one
 * engine.
 */
#include "MirvakCore/processing/ProcessingPreferences.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/ProcessingToolDefaults.h"

#include <exception>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// Stored texts that failed to decode and were reported already.
bool firstReport(const std::string& text) {
    // The mutex guards the set when several threads load at once. `insert` reports true only for a
    // text not seen before, so of two threads meeting the same broken text just one logs it. The
    // texts stay in memory until the process ends.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    return reported.insert(text).second;
}

template <class T>
std::optional<T> group(const nlohmann::json& json, std::string_view key) {
    return json::optional<T>(json, key);
}

} // namespace

// Each default construction looks the Whisper tool up on PATH again, also in `fromJSON`, which
// then overwrites both paths with the stored ones.
ProcessingPreferences::ProcessingPreferences()
    : whisperPath(ProcessingToolDefaults::whisperPath()), ffmpegPath(ProcessingToolDefaults::ffmpegPath()) {}

ProcessingPreferences ProcessingPreferences::load(const UserDefaults& defaults) {
    return load(defaults, SystemLog("Processing"));
}

ProcessingPreferences ProcessingPreferences::load(const UserDefaults& defaults, const SystemLog& log) {
    const auto stored = defaults.data(defaultsKey);
    if (!stored) {
        return {};
    }
    nlohmann::json value;
    try {
        value = json::parse(*stored);
    } catch (const std::exception&) {
        // UserDefaults hands out only JSON it parsed itself.
        return {};
    }
    // A stored value that is not an object gives the defaults without a log line; only an object
    // that fails to decode is reported below.
    if (!value.is_object()) {
        return {};
    }
    try {
        return fromJSON(value);
    } catch (const std::exception& error) {
        if (firstReport(*stored)) {
            log.error(std::string("Stored processing preferences do not decode; using the defaults until they are "
                                  "saved again: ") +
                      error.what());
        }
        return {};
    }
}

void ProcessingPreferences::save(UserDefaults& defaults) const {
    nlohmann::json encoded;
    to_json(encoded, *this);
    defaults.setData(defaultsKey, json::compact(encoded));
}

TranscriptionEngine ProcessingPreferences::effectiveTranscriptionEngine() const {
    // An explicit choice wins whatever `modelPath` holds, so Whisper can be in effect with an
    // empty model path. Without a choice, filling in or clearing `modelPath` switches the engine.
    if (transcriptionEngine) {
        return *transcriptionEngine;
    }
    return modelPath.empty() ? TranscriptionEngine::onDeviceSpeech : TranscriptionEngine::whisper;
}

std::string ProcessingPreferences::transcriptionModelPath() const {
    switch (effectiveTranscriptionEngine()) {
    case TranscriptionEngine::parakeet:
        // Without a stored group this is the model path of default-constructed live-transcription
        // preferences.
        return liveTranscriptionSettings().modelPath;
    case TranscriptionEngine::whisper:
        return modelPath;
    case TranscriptionEngine::onDeviceSpeech:
        return OnDeviceSpeechModel::directory().string();
    }
    // Reached only when the engine matches none of the cases above.
    return {};
}

std::string ProcessingPreferences::transcriptionLanguage() const {
    return effectiveTranscriptionEngine() == TranscriptionEngine::whisper ? language : "auto";
}

std::string ProcessingPreferences::transcriptionEngineVersion() const {
    switch (effectiveTranscriptionEngine()) {
    case TranscriptionEngine::parakeet:
        return std::string(parakeetEngineVersion);
    case TranscriptionEngine::whisper:
        return engineVersion;
    case TranscriptionEngine::onDeviceSpeech:
        return OnDeviceSpeechModel::engineVersion();
    }
    return {};
}

ProcessingPreferences ProcessingPreferences::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    ProcessingPreferences preferences;
    // With no engine stored the field stays unset, and `effectiveTranscriptionEngine` decides. An
    // engine name that fails to decode throws and so discards the whole document.
    if (const auto engine = json::optional<nlohmann::json>(json, "transcriptionEngine")) {
        preferences.transcriptionEngine =
            json::detail::withPathComponent("transcriptionEngine", [&] { return decodeTranscriptionEngine(*engine); });
    }
    preferences.onDeviceSpeech = group<OnDeviceSpeechPreferences>(json, "onDeviceSpeech");
    // The live-transcription preferences are stored under "parakeet", the
    // key the first settings files used.
    preferences.parakeet = group<LiveTranscriptionPreferences>(json, "parakeet");
    preferences.diarization = group<DiarizationPreferences>(json, "diarization");
    preferences.sentiment = group<SentimentPreferences>(json, "sentiment");
    preferences.summary = group<SummaryPreferences>(json, "summary");
    // The member defaults do not stand in for a missing key from here on: a document holding only
    // "enabled" throws at "whisperPath", and `load` returns the defaults with automatic processing
    // off, even if it was stored as on.
    preferences.enabled = json::required<bool>(json, "enabled");
    preferences.whisperPath = json::required<std::string>(json, "whisperPath");
    preferences.ffmpegPath = json::required<std::string>(json, "ffmpegPath");
    preferences.modelPath = json::required<std::string>(json, "modelPath");
    preferences.language = json::required<std::string>(json, "language");
    preferences.engineVersion = json::required<std::string>(json, "engineVersion");
    return preferences;
}

void to_json(nlohmann::json& json, const ProcessingPreferences& preferences) {
    json = nlohmann::json::object();
    // Left out when unset, so that the next load still sees no choice instead of a fixed engine.
    if (preferences.transcriptionEngine) {
        json["transcriptionEngine"] = std::string(toString(*preferences.transcriptionEngine));
    }
    json::setOptional(json, "onDeviceSpeech", preferences.onDeviceSpeech);
    json::setOptional(json, "parakeet", preferences.parakeet);
    json::setOptional(json, "diarization", preferences.diarization);
    json::setOptional(json, "sentiment", preferences.sentiment);
    json::setOptional(json, "summary", preferences.summary);
    // Written even when empty or unchanged from the defaults, because `fromJSON` requires these
    // keys.
    json["enabled"] = preferences.enabled;
    json["whisperPath"] = preferences.whisperPath;
    json["ffmpegPath"] = preferences.ffmpegPath;
    json["modelPath"] = preferences.modelPath;
    json["language"] = preferences.language;
    json["engineVersion"] = preferences.engineVersion;
}

} // namespace mirvak
