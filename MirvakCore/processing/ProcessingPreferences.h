#pragma once

#include "MirvakCore/processing/DiarizationPreferences.h"
#include "MirvakCore/processing/LiveTranscriptionPreferences.h"
#include "MirvakCore/processing/SentimentPreferences.h"
#include "MirvakCore/processing/SummaryPreferences.h"
#include "MirvakCore/processing/TranscriptionEngine.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

class SystemLog;
class UserDefaults;

// Everything the user chooses about post-recording processing, stored as
// one JSON object under "processing.preferences" in the user's defaults.
// Child processes never read it: they are handed the tool paths they need.
//
// Reading is all or nothing: a missing required key at any level, a wrong
// type or an unknown engine or provider name makes the whole document
// unusable, and `load` then gives the defaults (and leaves the stored value
// alone until the next save replaces it). Callers read the derived values
// below rather than the optional groups.
struct ProcessingPreferences {
    static constexpr std::string_view defaultsKey = "processing.preferences";
    // The version label of transcripts made by the on-device Parakeet runtime.
    static constexpr std::string_view parakeetEngineVersion = "parakeet-mlx 0.5.2 / tdt-v3";

    std::optional<TranscriptionEngine> transcriptionEngine;
    std::optional<OnDeviceSpeechPreferences> onDeviceSpeech;
    std::optional<LiveTranscriptionPreferences> parakeet;
    std::optional<DiarizationPreferences> diarization;
    std::optional<SentimentPreferences> sentiment;
    std::optional<SummaryPreferences> summary;
    bool enabled = false; // process finished recordings automatically
    std::string whisperPath;
    std::string ffmpegPath;
    std::string modelPath; // the Whisper model file
    std::string language = "auto";
    std::string engineVersion = "whisper.cpp";

    // Every group absent, automatic processing off, whisper-cli found on
    // PATH, Debian's ffmpeg, no Whisper model.
    ProcessingPreferences();

    // The stored preferences; the defaults when nothing is stored, the
    // stored value is not an object, or it does not decode. A value that
    // does not decode is reported once on `log` (each distinct text once
    // per process), so a broken settings file does not go unnoticed.
    static ProcessingPreferences load(const UserDefaults& defaults);
    static ProcessingPreferences load(const UserDefaults& defaults, const SystemLog& log);
    // Replaces the stored document with the whole value (compact JSON).
    void save(UserDefaults& defaults) const;

    SummaryPreferences summarySettings() const { return summary.value_or(SummaryPreferences()); }
    DiarizationPreferences diarizationSettings() const { return diarization.value_or(DiarizationPreferences()); }
    bool sentimentEnabled() const { return sentiment && sentiment->enabled; }

    // The chosen engine; without a choice Whisper when a Whisper model is
    // set, else the on-device engine.
    TranscriptionEngine effectiveTranscriptionEngine() const;
    bool onDeviceSpeechLiveEnabled() const { return !onDeviceSpeech || onDeviceSpeech->liveEnabled; }
    LiveTranscriptionPreferences liveTranscriptionSettings() const { return parakeet.value_or(LiveTranscriptionPreferences()); }
    // The model of the effective engine: Parakeet's manifest, the Whisper
    // model file, or the on-device model's folder.
    std::string transcriptionModelPath() const;
    // `language` for Whisper, "auto" for the others.
    std::string transcriptionLanguage() const;
    std::string transcriptionEngineVersion() const;

    static ProcessingPreferences fromJSON(const nlohmann::json& json);

    bool operator==(const ProcessingPreferences&) const = default;
};

void to_json(nlohmann::json& json, const ProcessingPreferences& preferences);

} // namespace mirvak
