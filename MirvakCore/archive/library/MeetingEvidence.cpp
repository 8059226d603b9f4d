/*
 * Reads and writes detection evidence, keeping the typed provider beside the whole stored object
 * so that unknown members survive a round trip.
 */
#include "MirvakCore/archive/library/MeetingEvidence.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

MeetingEvidence::MeetingEvidence(MeetingProvider provider) : provider(provider) {
    object["provider"] = provider;
}

void to_json(nlohmann::json& json, const MeetingEvidence& evidence) {
    json = evidence.object.is_object() ? evidence.object : nlohmann::json::object();
    // Written last so that the typed field wins over the copy inside the object if the provider
    // was changed after loading.
    json["provider"] = evidence.provider;
}

MeetingEvidence MeetingEvidence::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    MeetingEvidence evidence;
    evidence.provider = json::required<MeetingProvider>(json, "provider");
    evidence.object = json;
    return evidence;
}

} // namespace mirvak
