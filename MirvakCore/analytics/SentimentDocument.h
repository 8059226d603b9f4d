#pragma once

#include "MirvakCore/analytics/SentimentSignalScores.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The records of one sentiment sidecar (`sentiment/<transcript id>.json`),
// the reading of one transcript revision. JSON keys are the field names;
// optional fields are left out when absent, every other field is required.

// Voice measurements of one utterance's time window.
struct AcousticMeasurement {
    std::int64_t frames = 0;
    std::int64_t voicedFrames = 0;
    std::optional<double> medianF0;               // hertz
    std::optional<double> f0VariabilitySemitones; // semitones
    std::optional<double> meanEnergyDB;           // decibels

    bool operator==(const AcousticMeasurement&) const = default;
    static AcousticMeasurement fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

// One analysed utterance.
struct UtteranceSentiment {
    std::string utteranceID;
    double start = 0;
    double end = 0;
    std::string speakerKey;
    double tone = 0;    // -1 to 1
    double valence = 0; // -1 to 1
    std::optional<double> arousal;
    double wordsPerSecond = 0;
    std::optional<AcousticMeasurement> acoustic;
    SentimentSignalScores scores; // JSON key "signals" (a keyword of Qt's code)
    std::vector<std::string> evidence;
    bool flagged = false;

    bool operator==(const UtteranceSentiment&) const = default;

    // The dominant signal of a flagged utterance; none otherwise.
    std::optional<SentimentSignal> signal() const;

    static UtteranceSentiment fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

// One speaker of a revision.
struct SpeakerSentiment {
    std::string key;
    std::string name;
    std::int64_t utterances = 0;
    double speakingSeconds = 0;
    double valence = 0;
    bool arousalAvailable = false;
    SentimentSignalScores flaggedCounts; // counts by dominant signal

    bool operator==(const SpeakerSentiment&) const = default;
    static SpeakerSentiment fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

// A revision, or a whole meeting, at a glance.
struct SentimentOverview {
    double valence = 0;
    double speakingSeconds = 0;
    SentimentSignalScores flaggedCounts;
    std::int64_t flaggedMoments = 0;

    bool operator==(const SentimentOverview&) const = default;
    static SentimentOverview fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

struct SentimentDocument {
    std::int64_t schemaVersion = 1;
    std::string transcriptID;
    std::string meetingID;
    std::string sourceID;
    std::string analyzerVersion;
    std::string lexiconVersion;
    std::string inputFingerprint;
    std::optional<std::string> processingJobID;
    Date createdAt;
    bool acousticAvailable = false;
    std::vector<UtteranceSentiment> utterances;
    std::vector<SpeakerSentiment> speakers;
    SentimentOverview overview;

    bool operator==(const SentimentDocument&) const = default;

    // Throws `CatalogError::invalid` "Invalid sentiment signals" (schema
    // version, a transcript id that is not 1 to 128 letters, marks, digits,
    // "-" or "_", an empty meeting or source id, more than 1,000,000
    // utterances, a start that is not finite) or "Sentiment signals contain
    // invalid values" (an utterance number that is not finite).
    void validate() const;
    // Whether `id` may name a revision's sidecar.
    static bool isValidTranscriptID(const std::string& id);

    static SentimentDocument fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

// For `Archive::encode`, the writer of stored documents.
void to_json(nlohmann::json& json, const SentimentDocument& document);

} // namespace mirvak
