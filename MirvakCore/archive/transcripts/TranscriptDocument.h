#pragma once

#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/archive/transcripts/DiarizationEvidence.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// One immutable revision of the transcript of one audio source of a meeting.
// A machine run writes the first revision of a source; a correction or a
// speaker attribution never edits it but writes a new revision that names
// its parent. TranscriptArtifacts stores and reads revisions.
struct TranscriptDocument {
    // Why a revision exists when it is not a machine run.
    enum class RevisionOrigin {
        userCorrection,
        speakerAttribution,
    };

    std::int64_t schemaVersion = 1;
    std::string id; // revision id, also the name of its folder
    std::string meetingID;
    std::string sourceID;
    std::string model;
    std::string language;
    Date createdAt;
    std::optional<std::string> parentVersionID;
    std::optional<RevisionOrigin> revisionOrigin;
    std::optional<std::string> processingJobID;
    std::optional<std::string> inputFingerprint;
    std::optional<std::string> modelFingerprint;
    std::optional<std::string> engineVersion;
    std::optional<std::string> speakerEvidenceFingerprint;
    std::optional<std::int64_t> speakerAttributionVersion;
    std::optional<DiarizationEvidence> diarization;
    std::vector<TranscriptUtterance> utterances; // in time order

    TranscriptDocument() = default;
    // A new machine revision: schema version 1, created now, no optional
    // field set.
    TranscriptDocument(std::string id, std::string meetingID, std::string sourceID, std::string model,
                       std::string language, std::vector<TranscriptUtterance> utterances);

    bool operator==(const TranscriptDocument&) const = default;

    // Throws CatalogError::invalid with the message of the first broken rule
    // (metadata, speaker evidence fingerprint, attribution version,
    // diarization evidence, then each utterance in order). Runs when a
    // revision is written and again when it is read.
    void validate() const;

    // Reading requires the eight required keys, reads a missing optional key
    // as absent, ignores unknown keys and refuses an unknown revision origin;
    // it does not validate.
    static TranscriptDocument fromJSON(const nlohmann::json& json);
};

std::string_view toString(TranscriptDocument::RevisionOrigin origin);
// No value for any text other than the two stored ones.
std::optional<TranscriptDocument::RevisionOrigin> parseRevisionOrigin(std::string_view text);

// The id of the revision that copies revision `parentID` only to write into
// its passages the names read in the meeting's other tracks: SHA-256 of
// "<parentID>:names" in lower-case hex. The copy keeps its parent's origin
// and fields, so its id is what tells it apart from its parent.
std::string namesRevisionID(std::string_view parentID);
// Whether `document` is such a copy of its parent (its id is the
// `namesRevisionID` of its `parentVersionID`).
bool writesNamesOfOtherTracks(const TranscriptDocument& document);

// JSON keys equal the field names; absent optional fields are left out,
// dates are ISO 8601 text.
void to_json(nlohmann::json& json, const TranscriptDocument& document);

} // namespace mirvak
