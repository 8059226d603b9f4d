/*
 * Builds, interprets and serialises a recorder snapshot. `make` bounds its inputs before storing
 * them, while `fromJSON` checks the object's shape and keeps the values it finds. `effectiveState`
 * and `timerStart` judge the snapshot at a moment the caller passes in, under the same version and
 * age rules. Nothing here reads the system clock, so their answers depend on the snapshot and that
 * moment alone.
 */
#include "MirvakCore/surfaces/RecorderWidgetSnapshot.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/surfaces/SurfaceText.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

// 0001-01-01T00:00:00Z.
constexpr double distantPastSince1970 = -62135596800.0;

// With `updatedAt` at 1000, the moments 1000 and 1090 are fresh, while 999 and 1090.5 are not.
bool isFresh(const RecorderWidgetSnapshot& snapshot, Date at) {
    const double age = at.secondsSince1970 - snapshot.updatedAt.secondsSince1970;
    // An age that is not a number fails both comparisons.
    return age >= 0 && age <= RecorderWidgetSnapshot::freshnessSeconds;
}

} // namespace

RecorderWidgetSnapshot RecorderWidgetSnapshot::make(Date updatedAt, WidgetRecorderState state, double elapsedSeconds,
                                                    std::string_view title,
                                                    const std::vector<WidgetMeeting>& meetings, bool showTitles) {
    RecorderWidgetSnapshot snapshot;
    snapshot.version = currentVersion;
    snapshot.updatedAt = updatedAt;
    snapshot.state = state;
    // The finiteness test has to come before the clamp, since NaN would pass through `std::clamp`
    // unchanged. So -5 gives 0 and 700000 gives 604800, but infinity gives 0 and not the maximum.
    snapshot.elapsedSeconds =
        std::isfinite(elapsedSeconds) ? std::clamp(elapsedSeconds, 0.0, maximumElapsedSeconds) : 0.0;
    snapshot.title = showTitles ? surfaces::prefixCharacters(title, maximumTitleCharacters)
                                : std::string(hiddenRecordingTitle);
    const std::size_t count = std::min(meetings.size(), maximumMeetings);
    // The caller's order decides which meetings survive, as nothing is sorted here: of 12 meetings
    // the last 4 are dropped.
    for (std::size_t i = 0; i < count; ++i) {
        const WidgetMeeting& meeting = meetings[i];
        snapshot.meetings.push_back(WidgetMeeting::make(meeting.id,
                                                        showTitles ? meeting.title : hiddenMeetingTitle,
                                                        meeting.startedAt, meeting.durationSeconds,
                                                        meeting.processing));
    }
    snapshot.showTitles = showTitles;
    return snapshot;
}

RecorderWidgetSnapshot RecorderWidgetSnapshot::unavailable() {
    RecorderWidgetSnapshot snapshot;
    snapshot.updatedAt = Date{distantPastSince1970};
    snapshot.state = WidgetRecorderState::unavailable;
    snapshot.title = hiddenRecordingTitle;
    return snapshot;
}

WidgetRecorderState RecorderWidgetSnapshot::effectiveState(Date at) const {
    // Tested before the state, so even an idle snapshot of another version shows as unavailable.
    if (version != currentVersion) {
        return WidgetRecorderState::unavailable;
    }
    switch (state) {
    case WidgetRecorderState::idle:
    case WidgetRecorderState::unavailable:
        return state;
    case WidgetRecorderState::recording:
    case WidgetRecorderState::paused:
        return isFresh(*this, at) ? state : WidgetRecorderState::unavailable;
    }
    // Reached only when `state` holds a value outside the enumerators above. With no `default` in
    // the switch, compilers that warn about unhandled enumerators can point here when one is
    // added.
    return WidgetRecorderState::unavailable;
}

std::optional<Date> RecorderWidgetSnapshot::timerStart(Date at) const {
    if (version != currentVersion || state != WidgetRecorderState::recording || !isFresh(*this, at)) {
        return std::nullopt;
    }
    // With `updatedAt` at 1000 and 75 s recorded, the start is 925. A clock counting from there
    // reads 75 at 1000 and runs on without a new snapshot.
    return Date{updatedAt.secondsSince1970 - elapsedSeconds};
}

nlohmann::json RecorderWidgetSnapshot::toJSON() const {
    nlohmann::json meetingObjects = nlohmann::json::array();
    for (const WidgetMeeting& meeting : meetings) {
        meetingObjects.push_back(meeting.toJSON());
    }
    return {
        {"version", version},
        {"updatedAt", json::referenceDate(updatedAt)},
        {"state", toString(state)},
        {"elapsedSeconds", elapsedSeconds},
        {"title", title},
        {"meetings", std::move(meetingObjects)},
        {"showTitles", showTitles},
    };
}

// Another version number is accepted here and left to `effectiveState` and `timerStart`, but such
// an object must still have this version's keys and types.
RecorderWidgetSnapshot RecorderWidgetSnapshot::fromJSON(const nlohmann::json& object) {
    json::expectObject(object);
    RecorderWidgetSnapshot snapshot;
    snapshot.version = json::required<std::int64_t>(object, "version");
    snapshot.updatedAt = json::requiredReferenceDate(object, "updatedAt");
    const auto stateText = json::required<std::string>(object, "state");
    const auto state = parseWidgetRecorderState(stateText);
    if (!state) {
        throw json::DecodingError("unknown recorder state \"" + stateText + "\"", {"state"});
    }
    snapshot.state = *state;
    snapshot.elapsedSeconds = json::required<double>(object, "elapsedSeconds");
    snapshot.title = json::required<std::string>(object, "title");
    snapshot.meetings = json::required<std::vector<WidgetMeeting>>(object, "meetings");
    snapshot.showTitles = json::required<bool>(object, "showTitles");
    return snapshot;
}

} // namespace mirvak
