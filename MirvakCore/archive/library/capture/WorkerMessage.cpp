/*
 * Turns worker reports into single JSON lines and back. line() serializes through to_json, while
 * decodeLine() parses the text and leaves the field checks to fromJSON.
 */
#include "MirvakCore/archive/library/capture/WorkerMessage.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string WorkerMessage::line() const {
    // This conversion calls the to_json overload for WorkerMessage, so fields added there reach
    // the wire without a change here.
    nlohmann::json json = *this;
    std::string text = json::compact(json, json::SlashStyle::escaped);
    text.push_back('\n');
    return text;
}

std::optional<WorkerMessage> WorkerMessage::decodeLine(std::string_view line) {
    try {
        return fromJSON(json::parse(line));
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

void to_json(nlohmann::json& json, const WorkerMessage& message) {
    json = nlohmann::json::object();
    json["kind"] = message.kind;
    json::setOptional(json, "detail", message.detail);
    json::setOptional(json, "health", message.health);
    json::setOptional(json, "committedBytes", message.committedBytes);
    json::setOptional(json, "liveTranscript", message.liveTranscript);
}

WorkerMessage WorkerMessage::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    WorkerMessage message;
    // The kind is accepted as any text, so callers have to cope with kinds they do not know.
    message.kind = json::required<std::string>(json, "kind");
    message.detail = json::optional<std::string>(json, "detail");
    message.health = json::optional<std::vector<TrackHealth>>(json, "health");
    message.committedBytes = json::optional<std::int64_t>(json, "committedBytes");
    message.liveTranscript = json::optional<LiveTranscriptUpdate>(json, "liveTranscript");
    return message;
}

} // namespace mirvak
