/*
 * Converts live transcript rows to and from JSON and judges whether a row is usable. Reading
 * checks only that the keys are there with the right types, so a caller must ask isValid before
 * keeping a row.
 */
#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace mirvak {

void to_json(nlohmann::json& json, const LiveTranscriptUpdate& update) {
    json = nlohmann::json::object();
    json["id"] = update.id;
    json["sourceID"] = update.sourceID;
    json["start"] = update.start;
    json["end"] = update.end;
    json["text"] = update.text;
}

LiveTranscriptUpdate LiveTranscriptUpdate::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    LiveTranscriptUpdate update;
    update.id = json::required<std::string>(json, "id");
    update.sourceID = json::required<std::string>(json, "sourceID");
    update.start = json::required<double>(json, "start");
    update.end = json::required<double>(json, "end");
    update.text = json::required<std::string>(json, "text");
    return update;
}

// The length limit is inclusive: a row from 10 to 26 lasts exactly 16 s and passes, one ending at
// 26.5 fails. Text is measured in bytes, so accented letters in UTF-8 count more than once.
bool LiveTranscriptUpdate::isValid() const {
    return !id.empty() && !sourceID.empty() && !text.empty() && std::isfinite(start) && std::isfinite(end) &&
           start >= 0 && start < end && end - start <= maxDuration && text.size() <= maxTextBytes;
}

} // namespace mirvak
