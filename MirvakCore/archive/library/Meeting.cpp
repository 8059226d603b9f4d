/*
 * Creates a meeting, answers questions about its length and recording options, and converts it to
 * and from the JSON of its manifest. The two conversions mirror each other key by key, so a new
 * field must be added to both or a load followed by a save drops it. Both work from a fixed set of
 * keys, and others found in the input are not carried over. Recording options may be absent, and
 * the queries then fall back on the sources.
 */
#include "MirvakCore/archive/library/Meeting.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <memory>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace mirvak {

// Gives each new meeting a fresh random id, the current time and the host's zone. Members not
// listed here, such as the segments, start with their declared defaults.
Meeting::Meeting(std::string title, double hostStart, std::vector<Source> sources,
                 std::optional<std::string> primaryMic)
    : startedAt(Date::now()), timezone(currentTimeZoneIdentifier()), hostStart(hostStart),
      sources(std::move(sources)), primaryMic(std::move(primaryMic)), id_(Uuid::random().text()),
      title_(std::move(title)) {}

// The latest segment end, not the sum of the lengths, so overlaps and gaps need no special care
// and the order of segments does not matter. Segments of 60 s from 0 and 40 s from 30 give 70, not
// 100. Without segments the result is 0.
double Meeting::duration() const {
    double result = 0;
    for (const Segment& segment : segments) {
        result = std::max(result, segment.start + segment.duration);
    }
    return result;
}

// Refuses only when options are present with transcription off and no later processing was
// requested. A meeting without stored options is permitted.
bool Meeting::permitsTranscription() const {
    return !recordingOptions || recordingOptions->transcription || postRecordingProcessing.has_value();
}

RecordingOptions Meeting::effectiveRecordingOptions() const {
    if (recordingOptions) {
        return *recordingOptions;
    }
    // Compares the kind text exactly, so a source of another kind switches nothing on.
    auto hasKind = [this](const std::string& kind) {
        return std::any_of(sources.begin(), sources.end(), [&](const Source& source) { return source.kind == kind; });
    };
    RecordingOptions derived;
    derived.video = hasKind("video");
    derived.microphone = hasKind("microphone");
    derived.applicationAudio = hasKind("audio");
    // Sources cannot show whether transcription was wanted; true agrees with permitsTranscription,
    // which also allows it when options are absent.
    derived.transcription = true;
    return derived;
}

// The copy keeps the id and everything else, so it still stands for the same meeting. Setting
// titleEditedByUser is left to the caller.
Meeting Meeting::withTitle(std::string title) const {
    Meeting copy = *this;
    copy.title_ = std::move(title);
    return copy;
}

Meeting Meeting::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    Meeting meeting;
    meeting.schemaVersion_ = json::required<std::int64_t>(json, "schemaVersion");
    meeting.id_ = json::required<std::string>(json, "id");
    meeting.title_ = json::required<std::string>(json, "title");
    meeting.startedAt = json::requiredDate(json, "startedAt");
    meeting.timezone = json::required<std::string>(json, "timezone");
    meeting.hostStart = json::required<double>(json, "hostStart");
    meeting.state = json::required<SessionState>(json, "state");
    meeting.sources = json::required<std::vector<Source>>(json, "sources");
    meeting.primaryMic = json::optional<std::string>(json, "primaryMic");
    meeting.automaticMicrophones = json::optional<bool>(json, "automaticMicrophones");
    meeting.detection = json::optional<DetectionMetadata>(json, "detection");
    meeting.calendarEvent = json::optional<CalendarEvent>(json, "calendarEvent");
    meeting.calendarLinkReviewed = json::optional<bool>(json, "calendarLinkReviewed");
    meeting.titleEditedByUser = json::optional<bool>(json, "titleEditedByUser");
    meeting.recordingOptions = json::optional<RecordingOptions>(json, "recordingOptions");
    meeting.postRecordingProcessing =
        json::optional<PostRecordingProcessingRequest>(json, "postRecordingProcessing");
    meeting.quality = json::optional<RecordingQuality>(json, "quality");
    meeting.segments = json::required<std::vector<Segment>>(json, "segments");
    meeting.warnings = json::required<std::vector<std::string>>(json, "warnings");
    return meeting;
}

nlohmann::json Meeting::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["schemaVersion"] = schemaVersion_;
    json["id"] = id_;
    json["title"] = title_;
    json["startedAt"] = json::iso8601(startedAt);
    json["timezone"] = timezone;
    json["hostStart"] = hostStart;
    json["state"] = state;
    json["sources"] = sources;
    json::setOptional(json, "primaryMic", primaryMic);
    json::setOptional(json, "automaticMicrophones", automaticMicrophones);
    json::setOptional(json, "detection", detection);
    json::setOptional(json, "calendarEvent", calendarEvent);
    json::setOptional(json, "calendarLinkReviewed", calendarLinkReviewed);
    json::setOptional(json, "titleEditedByUser", titleEditedByUser);
    json::setOptional(json, "recordingOptions", recordingOptions);
    json::setOptional(json, "postRecordingProcessing", postRecordingProcessing);
    json::setOptional(json, "quality", quality);
    json["segments"] = segments;
    json["warnings"] = warnings;
    return json;
}

std::string currentTimeZoneIdentifier() {
    // detectHostTimeZone reads TZ and the system zone afresh on each call,
    // unlike ICU's cached default zone.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    std::string identifier;
    if (zone) {
        icu::UnicodeString id;
        zone->getID(id);
        id.toUTF8String(identifier);
    }
    // ICU reports "Etc/Unknown" when it cannot determine the zone. UTC replaces that and an empty
    // id, so the result always names a real zone.
    if (identifier.empty() || identifier == "Etc/Unknown") {
        return "UTC";
    }
    return identifier;
}

} // namespace mirvak
