/*
 * Checks a transcript revision and converts it to and from JSON. fromJSON requires the fields to
 * be present and of the right type but does not judge their values; validate does that and throws
 * CatalogError::invalid at the first rule broken. Neither calls the other, so code that decodes a
 * document has to validate it as a separate step. The revision origin travels as text through a
 * matching pair of functions, and the id of a names revision is computed from its parent's id,
 * which lets such a revision be recognised later without a field of its own.
 */
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/TextValidators.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/archive/transcripts/SpeakerParticipant.h"

#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

namespace mirvak {

namespace {

constexpr std::int64_t maximumIDCharacters = 128;
constexpr std::size_t maximumUtterances = 1'000'000;
// In seconds: 10 × 365.25 × 86,400 = 315,576,000. An utterance may end exactly here but not later.
constexpr double latestTime = 315'576'000; // ten years of 365.25 days
constexpr std::int64_t maximumTextBytes = 1'048'576;
constexpr std::int64_t maximumSpeakerCharacters = 240;
// A name has to meet both limits. 240 characters of four UTF-8 bytes each take 960 bytes and still
// fit.
constexpr std::int64_t maximumSpeakerBytes = 1'000;
constexpr std::int64_t maximumSpeakerIDBytes = 512;

// The id is held to stricter rules than the other names because it also names the revision's
// folder on disk. The creation time must be finite since revisions are ordered by it, and NaN has
// no place in an order. The language is not checked, and a document without utterances passes.
bool validMetadata(const TranscriptDocument& document) {
    return document.schemaVersion == 1 && !document.id.empty() &&
           text::characterCount(document.id) <= maximumIDCharacters &&
           !containsNonIdentifierCharacter(document.id) && !document.meetingID.empty() &&
           !document.sourceID.empty() && !document.model.empty() &&
           std::isfinite(document.createdAt.secondsSince1970) && document.utterances.size() <= maximumUtterances;
}

// Upper-case digits are refused, so one digest has one spelling and can be compared as plain text.
bool isLowercaseHexDigest(const std::string& text) {
    if (text.size() != 64) {
        return false;
    }
    for (char byte : text) {
        if (!((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool validSpeakerName(const std::string& name) {
    return text::characterCount(name) <= maximumSpeakerCharacters &&
           SpeakerParticipant::validText(name, maximumSpeakerBytes);
}

// Trimming serves only to refuse an identity made of blanks; the byte limit applies to the
// untrimmed text, which is what gets stored.
bool validSpeakerID(const std::string& identity) {
    return !text::trimmed(identity).empty() && text::byteCount(identity) <= maximumSpeakerIDBytes &&
           !containsControlOrNewline(identity);
}

} // namespace

// The creation time is taken from the clock here, and nothing is validated. In the initialisers
// the name inside std::move is the parameter, the one outside the member.
TranscriptDocument::TranscriptDocument(std::string id, std::string meetingID, std::string sourceID, std::string model,
                                       std::string language, std::vector<TranscriptUtterance> utterances)
    : id(std::move(id)),
      meetingID(std::move(meetingID)),
      sourceID(std::move(sourceID)),
      model(std::move(model)),
      language(std::move(language)),
      createdAt(Date::now()),
      utterances(std::move(utterances)) {}

void TranscriptDocument::validate() const {
    if (!validMetadata(*this)) {
        throw CatalogError::invalid("Invalid transcript metadata");
    }
    if (speakerEvidenceFingerprint && !isLowercaseHexDigest(*speakerEvidenceFingerprint)) {
        throw CatalogError::invalid("Invalid speaker evidence fingerprint");
    }
    // An absent version passes; zero and negative numbers do not.
    if (speakerAttributionVersion && *speakerAttributionVersion < 1) {
        throw CatalogError::invalid("Invalid speaker attribution version");
    }
    if (diarization) {
        diarization->validate();
    }
    // The views point into the utterances' own id strings, which stay put because the method is
    // const and the set dies with the call.
    std::unordered_set<std::string_view> seen;
    seen.reserve(utterances.size());
    // Starting at minus infinity lets the first utterance pass the order test without a special
    // case.
    double previousStart = -std::numeric_limits<double>::infinity();
    for (const auto& utterance : utterances) {
        // The catalog hands text to SQLite as a C string, which ends at the
        // first NUL: such a passage would be indexed cut short and search
        // would disagree with the document, so it is refused here.
        const bool valid = !utterance.id.empty() && seen.insert(utterance.id).second &&
                           std::isfinite(utterance.start) && std::isfinite(utterance.end) && utterance.start >= 0 &&
                           utterance.start >= previousStart && utterance.start < utterance.end &&
                           utterance.end <= latestTime && !text::trimmed(utterance.text).empty() &&
                           text::byteCount(utterance.text) <= maximumTextBytes &&
                           utterance.text.find('\0') == std::string::npos;
        // The tests above stop at the first failure, and all of them share this one message.
        if (!valid) {
            throw CatalogError::invalid("Invalid, duplicate or unordered transcript utterance");
        }
        if (utterance.speaker && !validSpeakerName(*utterance.speaker)) {
            throw CatalogError::invalid("Invalid transcript speaker name");
        }
        if (utterance.speakerID && !validSpeakerID(*utterance.speakerID)) {
            throw CatalogError::invalid("Invalid transcript speaker identity");
        }
        // Order is kept between starts only, so equal starts and overlaps are allowed: 0–5 s
        // followed by 3–4 s passes, but a start of 2 s after that is refused.
        previousStart = utterance.start;
    }
}

std::string_view toString(TranscriptDocument::RevisionOrigin origin) {
    switch (origin) {
    case TranscriptDocument::RevisionOrigin::userCorrection:
        return "userCorrection";
    case TranscriptDocument::RevisionOrigin::speakerAttribution:
        return "speakerAttribution";
    }
    // Reached only by a value outside the cases above. A new origin needs a case here and a branch
    // in parseRevisionOrigin, otherwise it would be written as a user's correction.
    return "userCorrection";
}

std::optional<TranscriptDocument::RevisionOrigin> parseRevisionOrigin(std::string_view text) {
    if (text == "userCorrection") {
        return TranscriptDocument::RevisionOrigin::userCorrection;
    }
    if (text == "speakerAttribution") {
        return TranscriptDocument::RevisionOrigin::speakerAttribution;
    }
    return std::nullopt;
}

// The same parent gives the same id each time, so a second names revision of one parent meets the
// existing folder when saved. Changing the suffix would stop writesNamesOfOtherTracks from
// recognising revisions already stored.
std::string namesRevisionID(std::string_view parentID) {
    return sha256Hex(std::string(parentID) + ":names");
}

// Recomputes the id from the parent and compares; a document without a parent is never one.
bool writesNamesOfOtherTracks(const TranscriptDocument& document) {
    return document.parentVersionID && document.id == namesRevisionID(*document.parentVersionID);
}

void to_json(nlohmann::json& json, const TranscriptDocument& document) {
    json = nlohmann::json::object();
    json["schemaVersion"] = document.schemaVersion;
    json["id"] = document.id;
    json["meetingID"] = document.meetingID;
    json["sourceID"] = document.sourceID;
    json["model"] = document.model;
    json["language"] = document.language;
    // Before `::` the name json means the namespace, although the parameter has the same name.
    json["createdAt"] = json::iso8601(document.createdAt);
    json::setOptional(json, "parentVersionID", document.parentVersionID);
    // Without an origin the key is left out altogether.
    if (document.revisionOrigin) {
        json["revisionOrigin"] = std::string(toString(*document.revisionOrigin));
    }
    json::setOptional(json, "processingJobID", document.processingJobID);
    json::setOptional(json, "inputFingerprint", document.inputFingerprint);
    json::setOptional(json, "modelFingerprint", document.modelFingerprint);
    json::setOptional(json, "engineVersion", document.engineVersion);
    json::setOptional(json, "speakerEvidenceFingerprint", document.speakerEvidenceFingerprint);
    json::setOptional(json, "speakerAttributionVersion", document.speakerAttributionVersion);
    json::setOptional(json, "diarization", document.diarization);
    json["utterances"] = document.utterances;
}

TranscriptDocument TranscriptDocument::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    TranscriptDocument document;
    document.schemaVersion = json::required<std::int64_t>(json, "schemaVersion");
    document.id = json::required<std::string>(json, "id");
    document.meetingID = json::required<std::string>(json, "meetingID");
    document.sourceID = json::required<std::string>(json, "sourceID");
    document.model = json::required<std::string>(json, "model");
    document.language = json::required<std::string>(json, "language");
    document.createdAt = json::requiredDate(json, "createdAt");
    document.parentVersionID = json::optional<std::string>(json, "parentVersionID");
    if (auto origin = json::optional<std::string>(json, "revisionOrigin")) {
        document.revisionOrigin = parseRevisionOrigin(*origin);
        // An unknown origin is an error and not read as absent: the origin decides whether a
        // revision ranks as the user's correction, and dropping it would lose that silently.
        if (!document.revisionOrigin) {
            throw json::DecodingError("Unknown transcript revision origin \"" + *origin + "\".", {"revisionOrigin"});
        }
    }
    document.processingJobID = json::optional<std::string>(json, "processingJobID");
    document.inputFingerprint = json::optional<std::string>(json, "inputFingerprint");
    document.modelFingerprint = json::optional<std::string>(json, "modelFingerprint");
    document.engineVersion = json::optional<std::string>(json, "engineVersion");
    document.speakerEvidenceFingerprint = json::optional<std::string>(json, "speakerEvidenceFingerprint");
    document.speakerAttributionVersion = json::optional<std::int64_t>(json, "speakerAttributionVersion");
    document.diarization = json::optional<DiarizationEvidence>(json, "diarization");
    document.utterances = json::required<std::vector<TranscriptUtterance>>(json, "utterances");
    return document;
}

} // namespace mirvak
