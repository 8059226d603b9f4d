/*
 * Converts sentiment documents and their parts to and from JSON and checks a whole document's
 * validity. Each type reads and writes its own object, and the document's conversion nests those
 * of its utterances, speakers and overview. Parsing checks structure only, so code that reads a
 * document has to call `validate` afterwards. The key strings form the stored format: a change in
 * `toJSON` needs the same change in the matching `fromJSON`, or existing files stop loading.
 */
#include "MirvakCore/analytics/SentimentDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/TextValidators.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// Inclusive limit: a document with exactly this many utterances still passes `validate`.
constexpr std::size_t maximumUtterances = 1'000'000;

// Serialises through each element's own `toJSON`, keeping the order. Starting from an explicit
// array makes an empty vector come out as `[]`, where a default-constructed JSON value would be
// null.
template <class T>
nlohmann::json array(const std::vector<T>& values) {
    nlohmann::json result = nlohmann::json::array();
    for (const T& value : values) {
        result.push_back(value.toJSON());
    }
    return result;
}

// An absent value passes, because a missing measurement is legitimate while a NaN is not.
bool finite(const std::optional<double>& value) {
    return !value || std::isfinite(*value);
}

} // namespace

AcousticMeasurement AcousticMeasurement::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    AcousticMeasurement measurement;
    measurement.frames = json::required<std::int64_t>(value, "frames");
    measurement.voicedFrames = json::required<std::int64_t>(value, "voicedFrames");
    // The frame counts are required but the three measures are optional, since a recording may
    // yield frames without a usable pitch or energy. The analyzer leaves absent measures out of
    // its baselines.
    measurement.medianF0 = json::optional<double>(value, "medianF0");
    measurement.f0VariabilitySemitones = json::optional<double>(value, "f0VariabilitySemitones");
    measurement.meanEnergyDB = json::optional<double>(value, "meanEnergyDB");
    return measurement;
}

nlohmann::json AcousticMeasurement::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["frames"] = frames;
    value["voicedFrames"] = voicedFrames;
    json::setOptional(value, "medianF0", medianF0);
    json::setOptional(value, "f0VariabilitySemitones", f0VariabilitySemitones);
    json::setOptional(value, "meanEnergyDB", meanEnergyDB);
    return value;
}

// Derives the signal from the scores on each call, so it is not stored and cannot disagree with
// them. An utterance below the flag threshold has scores but no signal, and a flagged one without
// a dominant score gives none either.
std::optional<SentimentSignal> UtteranceSentiment::signal() const {
    if (!flagged) {
        return std::nullopt;
    }
    const auto strongest = scores.dominant();
    if (!strongest) {
        return std::nullopt;
    }
    return strongest->first;
}

UtteranceSentiment UtteranceSentiment::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    UtteranceSentiment utterance;
    utterance.utteranceID = json::required<std::string>(value, "utteranceID");
    utterance.start = json::required<double>(value, "start");
    utterance.end = json::required<double>(value, "end");
    utterance.speakerKey = json::required<std::string>(value, "speakerKey");
    utterance.tone = json::required<double>(value, "tone");
    utterance.valence = json::required<double>(value, "valence");
    utterance.arousal = json::optional<double>(value, "arousal");
    utterance.wordsPerSecond = json::required<double>(value, "wordsPerSecond");
    utterance.acoustic = json::optional<AcousticMeasurement>(value, "acoustic");
    // The member is `scores` but the stored key is `signals`; `toJSON` uses the same key.
    utterance.scores = json::required<SentimentSignalScores>(value, "signals");
    utterance.evidence = json::required<std::vector<std::string>>(value, "evidence");
    utterance.flagged = json::required<bool>(value, "flagged");
    return utterance;
}

nlohmann::json UtteranceSentiment::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["utteranceID"] = utteranceID;
    value["start"] = start;
    value["end"] = end;
    value["speakerKey"] = speakerKey;
    value["tone"] = tone;
    value["valence"] = valence;
    json::setOptional(value, "arousal", arousal);
    value["wordsPerSecond"] = wordsPerSecond;
    // Written only when present, so an utterance without voice measurements has no `acoustic` key,
    // which the optional read in `fromJSON` accounts for.
    if (acoustic) {
        value["acoustic"] = acoustic->toJSON();
    }
    value["signals"] = scores.toJSON();
    value["evidence"] = evidence;
    value["flagged"] = flagged;
    return value;
}

SpeakerSentiment SpeakerSentiment::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    SpeakerSentiment speaker;
    speaker.key = json::required<std::string>(value, "key");
    speaker.name = json::required<std::string>(value, "name");
    speaker.utterances = json::required<std::int64_t>(value, "utterances");
    speaker.speakingSeconds = json::required<double>(value, "speakingSeconds");
    speaker.valence = json::required<double>(value, "valence");
    speaker.arousalAvailable = json::required<bool>(value, "arousalAvailable");
    // Counts per signal reuse the type that holds scores elsewhere, so here a value of 3 means
    // three flagged utterances, not a strength.
    speaker.flaggedCounts = json::required<SentimentSignalScores>(value, "flaggedCounts");
    return speaker;
}

nlohmann::json SpeakerSentiment::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["key"] = key;
    value["name"] = name;
    value["utterances"] = utterances;
    value["speakingSeconds"] = speakingSeconds;
    value["valence"] = valence;
    value["arousalAvailable"] = arousalAvailable;
    value["flaggedCounts"] = flaggedCounts.toJSON();
    return value;
}

SentimentOverview SentimentOverview::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    SentimentOverview overview;
    overview.valence = json::required<double>(value, "valence");
    overview.speakingSeconds = json::required<double>(value, "speakingSeconds");
    overview.flaggedCounts = json::required<SentimentSignalScores>(value, "flaggedCounts");
    // Kept separately from the counts per signal, and read as stored; nothing here compares it
    // with their sum.
    overview.flaggedMoments = json::required<std::int64_t>(value, "flaggedMoments");
    return overview;
}

nlohmann::json SentimentOverview::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["valence"] = valence;
    value["speakingSeconds"] = speakingSeconds;
    value["flaggedCounts"] = flaggedCounts.toJSON();
    value["flaggedMoments"] = flaggedMoments;
    return value;
}

// The length is counted in characters, not bytes, and 128 is still allowed. `SentimentArtifacts`
// builds a file name from the id after this same test, so loosening it also widens which paths can
// be formed.
bool SentimentDocument::isValidTranscriptID(const std::string& id) {
    return !id.empty() && text::characterCount(id) <= 128 && !containsNonIdentifierCharacter(id);
}

// Throws on the first problem and changes nothing. The header fields are checked before the
// utterances, so an oversized document is refused without walking through its entries.
void SentimentDocument::validate() const {
    if (schemaVersion != 1 || !isValidTranscriptID(transcriptID) || meetingID.empty() || sourceID.empty() ||
        utterances.size() > maximumUtterances || !std::isfinite(createdAt.secondsSince1970)) {
        throw CatalogError::invalid("Invalid sentiment signals");
    }
    for (const UtteranceSentiment& utterance : utterances) {
        const SentimentSignalScores& s = utterance.scores;
        // JSON has no NaN or infinity, and nlohmann's serialiser writes them as null, which would
        // not read back as the required numbers. This tests finiteness, not range: the limits of
        // -1 to 1 for tone and valence come from the clamping in the analyzer.
        if (!std::isfinite(utterance.start) || !std::isfinite(utterance.end) || !std::isfinite(utterance.tone) ||
            !std::isfinite(utterance.valence) || !std::isfinite(utterance.wordsPerSecond) ||
            !std::isfinite(s.concern) || !std::isfinite(s.frustration) || !std::isfinite(s.excitement) ||
            !std::isfinite(s.confusion) || !finite(utterance.arousal)) {
            throw CatalogError::invalid("Sentiment signals contain invalid values");
        }
    }
}

// Performs no validation of its own, so a document with an unsupported schema version or an
// unusable id can still be returned. `SentimentArtifacts::load` validates right after decoding.
SentimentDocument SentimentDocument::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    SentimentDocument document;
    document.schemaVersion = json::required<std::int64_t>(value, "schemaVersion");
    document.transcriptID = json::required<std::string>(value, "transcriptID");
    document.meetingID = json::required<std::string>(value, "meetingID");
    document.sourceID = json::required<std::string>(value, "sourceID");
    document.analyzerVersion = json::required<std::string>(value, "analyzerVersion");
    document.lexiconVersion = json::required<std::string>(value, "lexiconVersion");
    document.inputFingerprint = json::required<std::string>(value, "inputFingerprint");
    // The one optional field at this level: a reading made without a processing job has no id to
    // store.
    document.processingJobID = json::optional<std::string>(value, "processingJobID");
    document.createdAt = json::requiredDate(value, "createdAt");
    document.acousticAvailable = json::required<bool>(value, "acousticAvailable");
    document.utterances = json::required<std::vector<UtteranceSentiment>>(value, "utterances");
    document.speakers = json::required<std::vector<SpeakerSentiment>>(value, "speakers");
    document.overview = json::required<SentimentOverview>(value, "overview");
    return document;
}

nlohmann::json SentimentDocument::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["schemaVersion"] = schemaVersion;
    value["transcriptID"] = transcriptID;
    value["meetingID"] = meetingID;
    value["sourceID"] = sourceID;
    value["analyzerVersion"] = analyzerVersion;
    value["lexiconVersion"] = lexiconVersion;
    value["inputFingerprint"] = inputFingerprint;
    json::setOptional(value, "processingJobID", processingJobID);
    // Stored as ISO 8601 text and read back by `requiredDate`, so the two must agree on the
    // format.
    value["createdAt"] = json::iso8601(createdAt);
    value["acousticAvailable"] = acousticAvailable;
    value["utterances"] = array(utterances);
    value["speakers"] = array(speakers);
    value["overview"] = overview.toJSON();
    return value;
}

// Found by nlohmann through argument-dependent lookup, which lets a document be assigned directly
// to a JSON value. It must stay in the namespace of `SentimentDocument` for that lookup to work.
void to_json(nlohmann::json& json, const SentimentDocument& document) {
    json = document.toJSON();
}

} // namespace mirvak
