#pragma once

#include "MirvakCore/archive/library/manifest/RecordingOptions.h"
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"
#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/manifest/Source.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/archive/library/manifest/PostRecordingProcessingRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {

// The manifest of one recording (`manifest.json` in its meeting folder): the
// record of truth for the recording's identity, its start on the wall clock
// and on the host uptime clock, its inputs, state, committed segments and
// warnings, and what other features attach to it. Every process reads and
// writes it, so its JSON form is fixed key by key.
//
// The schema version, the id and the title are fixed once the value exists;
// a new title reaches the stored manifest only through a rename.
class Meeting {
public:
    // A new recording: schema version 1, a random id, started now in the
    // machine's current time zone, state recording, no segments, no
    // warnings and every optional field absent. hostStart is the host
    // uptime read at the same moment.
    Meeting(std::string title, double hostStart, std::vector<Source> sources,
            std::optional<std::string> primaryMic = std::nullopt);

    std::int64_t schemaVersion() const { return schemaVersion_; }
    const std::string& id() const { return id_; }
    const std::string& title() const { return title_; }

    Date startedAt;
    std::string timezone; // IANA identifier, for example Europe/Lisbon
    double hostStart = 0;
    SessionState state = SessionState::recording;
    std::vector<Source> sources;
    std::optional<std::string> primaryMic;
    std::optional<bool> automaticMicrophones;
    std::optional<DetectionMetadata> detection; // present: detection started it
    std::optional<CalendarEvent> calendarEvent;
    std::optional<bool> calendarLinkReviewed;
    std::optional<bool> titleEditedByUser;
    std::optional<RecordingOptions> recordingOptions;
    std::optional<PostRecordingProcessingRequest> postRecordingProcessing;
    std::optional<RecordingQuality> quality;
    std::vector<Segment> segments; // in commit order
    std::vector<std::string> warnings; // oldest first, no duplicates

    // Seconds from hostStart to the end of the latest media, pauses
    // included; 0 without segments.
    double duration() const;

    // False only when the options turned transcription off and nobody asked
    // for processing afterwards.
    bool permitsTranscription() const;
    // The stored options, or for manifests older than them the options the
    // sources imply, with transcription on.
    RecordingOptions effectiveRecordingOptions() const;

    // The same meeting under another title, as a rename stores it.
    Meeting withTitle(std::string title) const;

    // Strict reading: a missing or mistyped required key, an unknown state
    // or a date in another form fails the whole manifest. The schema version
    // is not checked. Unknown keys are ignored.
    static Meeting fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const Meeting&) const = default;

private:
    Meeting() = default;

    std::int64_t schemaVersion_ = 1;
    std::string id_;
    std::string title_;
};

// The time-zone database name of the machine's zone as it is now (TZ when
// set, otherwise the system's zone), for example "Europe/Lisbon". TZ may
// name a zoneinfo file (":/etc/localtime"); the zone is then the one its
// links lead to. "UTC" when no name can be found.
std::string currentTimeZoneIdentifier();

inline void to_json(nlohmann::json& json, const Meeting& meeting) {
    json = meeting.toJSON();
}

} // namespace mirvak

