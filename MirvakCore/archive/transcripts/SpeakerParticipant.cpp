/*
 * Checks a participant's text and converts participants to and from JSON. Reading does not apply
 * the text limits, so validate has to be run separately, as SpeakerSample::validate does for each
 * participant it holds.
 */
#include "MirvakCore/archive/transcripts/SpeakerParticipant.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/TextValidators.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

namespace mirvak {

bool SpeakerParticipant::validText(std::string_view text, std::int64_t maximumBytes) {
    // Trimming serves only the emptiness test: " Ann " passes with its spaces kept, and those
    // spaces count towards the byte limit, while "   " fails.
    return !text::trimmed(text).empty() && text::byteCount(text) <= maximumBytes && !containsControlOrNewline(text);
}

bool SpeakerParticipant::validDisplayName(std::string_view text) {
    // The byte test first: it bounds the work of counting characters.
    return validText(text, 1000) && text::characterCount(text) <= 240;
}

void SpeakerParticipant::validate() const {
    // One message covers both fields, so a caller cannot tell from it which one was refused.
    if (!validText(id, 512) || !validDisplayName(displayName)) {
        throw CatalogError::invalid("Invalid speaker identity or display name");
    }
}

SpeakerParticipant SpeakerParticipant::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    SpeakerParticipant participant;
    participant.id = json::required<std::string>(json, "id");
    participant.displayName = json::required<std::string>(json, "displayName");
    participant.isSelf = json::required<bool>(json, "isSelf");
    return participant;
}

void to_json(nlohmann::json& json, const SpeakerParticipant& participant) {
    json = nlohmann::json{
        {"displayName", participant.displayName}, {"id", participant.id}, {"isSelf", participant.isSelf}};
}

} // namespace mirvak
