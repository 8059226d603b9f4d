/*
 * Prepares one meeting for the widget, derives its link and converts it to and from JSON. `make`
 * applies the length and duration limits, whereas `fromJSON` keeps what is stored, so a value read
 * from a file may lie outside them. The identifier is not checked in either path; `reviewURL` does
 * that when a link is asked for.
 */
#include "MirvakCore/surfaces/WidgetMeeting.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/surfaces/MirvakDeepLink.h"
#include "MirvakCore/surfaces/SurfaceText.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

WidgetMeeting WidgetMeeting::make(std::string id, std::string_view title, Date startedAt, double durationSeconds,
                                  std::optional<std::string> processing) {
    WidgetMeeting meeting;
    meeting.id = std::move(id);
    meeting.title = surfaces::prefixCharacters(title, maximumTitleCharacters);
    meeting.startedAt = startedAt;
    // Testing for finite values first keeps NaN out of the clamp: -3 gives 0, 700000 gives 604800,
    // and infinity gives 0.
    meeting.durationSeconds =
        std::isfinite(durationSeconds) ? std::clamp(durationSeconds, 0.0, maximumDurationSeconds) : 0.0;
    // A present but empty text stays present, so it is not the same as having no processing.
    if (processing) {
        meeting.processing = surfaces::prefixCharacters(*processing, maximumProcessingCharacters);
    }
    return meeting;
}

std::optional<std::string> WidgetMeeting::reviewURL() const {
    // An unusable identifier costs the meeting its link but not its place in the list.
    if (!MirvakDeepLink::isValidMeetingID(id)) {
        return std::nullopt;
    }
    return MirvakDeepLink::meeting(id).string();
}

nlohmann::json WidgetMeeting::toJSON() const {
    nlohmann::json object = {
        {"id", id},
        {"title", title},
        {"startedAt", json::referenceDate(startedAt)},
        {"durationSeconds", durationSeconds},
    };
    json::setOptional(object, "processing", processing);
    return object;
}

WidgetMeeting WidgetMeeting::fromJSON(const nlohmann::json& object) {
    json::expectObject(object);
    WidgetMeeting meeting;
    meeting.id = json::required<std::string>(object, "id");
    meeting.title = json::required<std::string>(object, "title");
    meeting.startedAt = json::requiredReferenceDate(object, "startedAt");
    meeting.durationSeconds = json::required<double>(object, "durationSeconds");
    // Absence is accepted here to match `toJSON`, which leaves the key out when nothing is
    // running.
    meeting.processing = json::optional<std::string>(object, "processing");
    return meeting;
}

} // namespace mirvak
