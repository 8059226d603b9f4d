#include "MirvakCore/archive/library/manifest/CalendarEvent.h"

#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/archive/library/manifest/MeetingLink.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace mirvak {

namespace {

nlohmann::json dateValue(Date date, CalendarEvent::DateForm dates) {
    switch (dates) {
    case CalendarEvent::DateForm::iso8601: return json::iso8601(date);
    case CalendarEvent::DateForm::referenceDate: return json::referenceDate(date);
    }
    return json::iso8601(date);
}

Date requiredDateValue(const nlohmann::json& object, std::string_view key, CalendarEvent::DateForm dates) {
    switch (dates) {
    case CalendarEvent::DateForm::iso8601: return json::requiredDate(object, key);
    case CalendarEvent::DateForm::referenceDate: return json::requiredReferenceDate(object, key);
    }
    return json::requiredDate(object, key);
}

} // namespace

void to_json(nlohmann::json& json, const CalendarEvent& event) {
    to_json(json, event, CalendarEvent::DateForm::iso8601);
}

void to_json(nlohmann::json& json, const CalendarEvent& event, CalendarEvent::DateForm dates) {
    json = nlohmann::json::object();
    json["id"] = event.id;
    json["provider"] = event.provider;
    json["calendarID"] = event.calendarID;
    json["title"] = event.title;
    json["start"] = dateValue(event.start, dates);
    json["end"] = dateValue(event.end, dates);
    json["attendees"] = event.attendees;
    json::setOptional(json, "organizer", event.organizer);
    json::setOptional(json, "joinURL", event.joinURL);
    json::setOptional(json, "eventURL", event.eventURL);
    json["accepted"] = event.accepted;
    json["declined"] = event.declined;
    json["allDay"] = event.allDay;
}

CalendarEvent CalendarEvent::make(std::string id, CalendarProvider provider, std::string calendarID, std::string title,
                                  Date start, Date end, std::vector<CalendarAttendee> attendees,
                                  std::optional<CalendarAttendee> organizer, std::optional<std::string> joinURL,
                                  std::optional<std::string> eventURL, bool accepted, bool declined, bool allDay) {
    CalendarEvent event;
    event.id = std::move(id);
    event.provider = provider;
    event.calendarID = std::move(calendarID);
    event.title = std::move(title);
    event.start = start;
    event.end = end;
    // The texts of an invitation are bounded as it comes in.
    boundEventTitle(event.title);
    boundAttendees(attendees);
    for (CalendarAttendee& attendee : attendees) {
        boundAttendee(attendee);
    }
    if (organizer) {
        boundAttendee(*organizer);
    }
    event.attendees = std::move(attendees);
    event.organizer = std::move(organizer);
    event.joinURL = MeetingLink::safeWebURL(joinURL);
    event.eventURL = MeetingLink::safeWebURL(eventURL);
    event.accepted = accepted;
    event.declined = declined;
    event.allDay = allDay;
    return event;
}

std::string CalendarEvent::identity() const {
    return std::string(toString(provider)) + ":" + calendarID + ":" + id;
}

std::string CalendarEvent::searchableText() const {
    std::string text = title;
    for (const CalendarAttendee& attendee : attendees) {
        text += ' ';
        text += attendee.name.value_or("");
        text += ' ';
        text += attendee.email.value_or("");
    }
    return text;
}

std::optional<MeetingProvider> CalendarEvent::meetingProvider() const {
    return MeetingLink::provider(joinURL);
}

CalendarEvent CalendarEvent::fromJSON(const nlohmann::json& json, DateForm dates) {
    json::expectObject(json);
    CalendarEvent event;
    event.id = json::required<std::string>(json, "id");
    event.provider = json::required<CalendarProvider>(json, "provider");
    event.calendarID = json::required<std::string>(json, "calendarID");
    event.title = json::required<std::string>(json, "title");
    // Read bounded, as events are made: a document may predate the bound.
    // The attendees bound themselves as they are read.
    boundEventTitle(event.title);
    event.start = requiredDateValue(json, "start", dates);
    event.end = requiredDateValue(json, "end", dates);
    std::vector<CalendarAttendee> attendees = json::required<std::vector<CalendarAttendee>>(json, "attendees");
    boundAttendees(attendees);
    event.attendees = std::move(attendees);
    event.organizer = json::optional<CalendarAttendee>(json, "organizer");
    event.joinURL = json::optional<std::string>(json, "joinURL");
    event.eventURL = json::optional<std::string>(json, "eventURL");
    event.accepted = json::required<bool>(json, "accepted");
    event.declined = json::required<bool>(json, "declined");
    event.allDay = json::required<bool>(json, "allDay");
    return event;
}

} // namespace mirvak
