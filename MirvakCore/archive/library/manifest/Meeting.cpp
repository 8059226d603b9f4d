#include "MirvakCore/archive/library/manifest/Meeting.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace mirvak {

Meeting::Meeting(std::string title, double hostStart, std::vector<Source> sources,
                 std::optional<std::string> primaryMic)
    : startedAt(Date::now()), timezone(currentTimeZoneIdentifier()), hostStart(hostStart),
      sources(std::move(sources)), primaryMic(std::move(primaryMic)), id_(Uuid::random().text()),
      title_(std::move(title)) {}

double Meeting::duration() const {
    double result = 0;
    for (const Segment& segment : segments) {
        result = std::max(result, segment.start + segment.duration);
    }
    return result;
}

bool Meeting::permitsTranscription() const {
    return !recordingOptions || recordingOptions->transcription || postRecordingProcessing.has_value();
}

RecordingOptions Meeting::effectiveRecordingOptions() const {
    if (recordingOptions) {
        return *recordingOptions;
    }
    auto hasKind = [this](const std::string& kind) {
        return std::any_of(sources.begin(), sources.end(), [&](const Source& source) { return source.kind == kind; });
    };
    RecordingOptions derived;
    derived.video = hasKind("video");
    derived.microphone = hasKind("microphone");
    derived.applicationAudio = hasKind("audio");
    derived.transcription = true;
    return derived;
}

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

namespace {

// Whether `id` names a zone of the time-zone database ("Europe/Lisbon",
// "UTC"), rather than a custom zone ICU made up from an offset.
bool isZoneIdentifier(const std::string& id) {
    if (id.empty() || id == "Etc/Unknown") {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystemID = false;
    icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id), canonical, isSystemID, status);
    return U_SUCCESS(status) && isSystemID;
}

// The zone named by a location inside a zoneinfo folder:
// "/usr/share/zoneinfo/posix/Europe/Lisbon" is Europe/Lisbon.
std::optional<std::string> zoneInZoneinfo(const std::string& location) {
    const std::size_t folder = location.rfind("/zoneinfo/");
    if (folder == std::string::npos) {
        return std::nullopt;
    }
    std::string name = location.substr(folder + std::string_view("/zoneinfo/").size());
    for (std::string_view prefix : {"posix/", "right/"}) {
        if (name.starts_with(prefix)) {
            name.erase(0, prefix.size());
        }
    }
    if (!isZoneIdentifier(name)) {
        return std::nullopt;
    }
    return name;
}

// The zone a zoneinfo file stands for, when the file or one of the
// symbolic links that lead to it lies in a zoneinfo folder, as
// /etc/localtime usually leads to /usr/share/zoneinfo/<zone>. A file that
// was copied rather than linked carries no name.
std::optional<std::string> zoneOfFile(const std::filesystem::path& file) {
    std::filesystem::path location = file;
    for (int hop = 0; hop < 40; ++hop) { // as many links as the kernel follows
        if (std::optional<std::string> zone = zoneInZoneinfo(location.lexically_normal().string())) {
            return zone;
        }
        std::error_code error;
        if (!std::filesystem::is_symlink(location, error)) {
            return std::nullopt;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(location, error);
        if (error) {
            return std::nullopt;
        }
        location = target.is_absolute() ? target : location.parent_path() / target;
    }
    return std::nullopt;
}

} // namespace

std::string currentTimeZoneIdentifier() {
    // TZ may name a zoneinfo file (":/etc/localtime"). ICU then takes the
    // file's path for the zone's name, or guesses a zone from the offset
    // alone; the name is where the file's links lead.
    if (const char* tz = std::getenv("TZ")) {
        std::string_view file = tz;
        if (file.starts_with(':')) {
            file.remove_prefix(1);
        }
        if (file.starts_with('/')) {
            if (std::optional<std::string> named = zoneOfFile(std::string(file))) {
                return *named;
            }
        }
    }
    // detectHostTimeZone reads TZ and the system zone afresh on each call,
    // unlike ICU's cached default zone.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    std::string identifier;
    if (zone) {
        icu::UnicodeString id;
        zone->getID(id);
        id.toUTF8String(identifier);
    }
    return isZoneIdentifier(identifier) ? identifier : "UTC";
}

} // namespace mirvak
