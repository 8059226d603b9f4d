/*
 * Converts a passage to and from JSON. Both directions spell out the same six keys, so a key
 * changed in one must change in the other or stored passages no longer read back.
 */
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

void to_json(nlohmann::json& json, const TranscriptUtterance& utterance) {
    // Replaces whatever the target held, so no earlier keys remain.
    json = nlohmann::json::object();
    json["id"] = utterance.id;
    json["start"] = utterance.start;
    json["end"] = utterance.end;
    json["text"] = utterance.text;
    json::setOptional(json, "speaker", utterance.speaker);
    json::setOptional(json, "speakerID", utterance.speakerID);
}

// The times are not compared here; TranscriptPlaybackIndex refuses unordered ones.
TranscriptUtterance TranscriptUtterance::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    TranscriptUtterance utterance;
    utterance.id = json::required<std::string>(json, "id");
    utterance.start = json::required<double>(json, "start");
    utterance.end = json::required<double>(json, "end");
    utterance.text = json::required<std::string>(json, "text");
    utterance.speaker = json::optional<std::string>(json, "speaker");
    utterance.speakerID = json::optional<std::string>(json, "speakerID");
    return utterance;
}

} // namespace mirvak
