/*
 * Turns a Google or Microsoft event list into CalendarEvents, evening out their different member
 * names, time forms and join links. decode walks the reply and hands each item to event, which
 * leaves out cancelled, removed, all-day and incomplete items. A start or end time that cannot be
 * read throws instead, and as decode does not catch it, one such time fails the whole reply. The
 * small JSON readers treat a member of the wrong type like a missing one. Nothing is kept between
 * calls.
 */
#include "MirvakCore/calendar/CalendarProviderDecoder.h"

#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Url.h"

#include <nlohmann/json.hpp>

#include <string>

namespace mirvak {
namespace {

using Json = nlohmann::json;

// The member when it is a JSON string.
std::optional<std::string> text(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// The member when it is a JSON object.
const Json* object(const Json& parent, std::string_view key) {
    if (!parent.is_object()) {
        return nullptr;
    }
    const auto found = parent.find(key);
    // The pointer leads into parent, so it may be used only while parent lives and stays
    // unchanged.
    return found != parent.end() && found->is_object() ? &*found : nullptr;
}

// The member when it is an array whose entries are all objects; an array
// holding anything else counts as absent.
const Json* objectList(const Json& parent, std::string_view key) {
    if (!parent.is_object()) {
        return nullptr;
    }
    const auto found = parent.find(key);
    if (found == parent.end() || !found->is_array()) {
        return nullptr;
    }
    // One wrong entry voids the whole list: [{}, null] gives nullptr. For attendees the event then
    // has none; for the event list itself, decode returns no events.
    for (const Json& entry : *found) {
        if (!entry.is_object()) {
            return nullptr;
        }
    }
    return &*found;
}

bool isTrue(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    // Only the boolean true counts; the string "true" or the number 1 gives false.
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

bool isGoogle(CalendarProvider provider) {
    return provider == CalendarProvider::google;
}

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

// Whether `text` holds digits at each "9" of `shape` and the same character
// elsewhere.
bool hasShape(std::string_view text, std::string_view shape) {
    // Equal lengths keep text[i] in range in the loop below. With the shape "99:99", "12:30"
    // matches and "1a:30" does not.
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '9' ? !isDigit(text[i]) : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

bool isOffset(std::string_view text) {
    // "+05:30" passes, while "+0530" has only five characters and fails.
    return text.size() == 6 && (text[0] == '+' || text[0] == '-') && hasShape(text.substr(1), "99:99");
}

// Ends in "Z" or in a signed hours:minutes offset.
bool endsWithZoneDesignator(std::string_view text) {
    // The size test must come before substr, because for a shorter text the unsigned subtraction
    // wraps round and substr throws. "2024-05-01T10:00:00" ends in ":00:00", which has no sign, so
    // it counts as having no zone.
    return text.ends_with('Z') || (text.size() >= 6 && isOffset(text.substr(text.size() - 6)));
}

// The internet date-time form exactly: date, "T", time, an optional
// fraction of one to seven digits, then "Z" or an offset. Neither provider
// sends a lower-case "z", an offset without colon or a leading space, and
// none of them is taken. The fraction counts to the millisecond, its
// further digits dropped; the rest is the archive's own strict reader,
// which also checks the ranges (month 13, 24 o'clock, February 30).
std::optional<Date> parseInternetDateTime(std::string_view text) {
    constexpr std::size_t stamp = 19; // yyyy-MM-ddTHH:mm:ss
    if (text.size() < stamp || !hasShape(text.substr(0, stamp), "9999-99-99T99:99:99")) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(stamp);
    double milliseconds = 0;
    if (rest.starts_with('.')) {
        // Index 0 is the point itself, so digits ends one past the last fraction digit and the
        // number of digits is one less.
        std::size_t digits = 1;
        while (digits < rest.size() && isDigit(rest[digits])) {
            ++digits;
        }
        const std::size_t count = digits - 1;
        if (count < 1 || count > 7) {
            return std::nullopt;
        }
        // The loop takes exactly three places and fills missing ones with zeros: ".5" gives 500
        // and ".1234567" gives 123.
        int value = 0;
        for (std::size_t i = 1; i <= 3; ++i) {
            value = value * 10 + (i < digits ? rest[i] - '0' : 0);
        }
        milliseconds = value;
        rest = rest.substr(digits);
    }
    if (rest != "Z" && !isOffset(rest)) {
        return std::nullopt;
    }
    // The strict reader gets the text without its fraction, which is added back afterwards.
    // "2024-05-01T10:00:00.25Z" is read as "2024-05-01T10:00:00Z" and then 0.25 seconds are added.
    std::string whole;
    whole.reserve(stamp + rest.size());
    whole.append(text.substr(0, stamp)).append(rest);
    const auto parsed = Date::tryParseISO8601(whole);
    if (!parsed) {
        return std::nullopt;
    }
    return Date{parsed->secondsSince1970 + milliseconds / 1000.0};
}

// The address a link text names, when it parses as an absolute URL.
std::optional<std::string> parsedLink(const std::optional<std::string>& link) {
    if (!link || !Url::parse(*link)) {
        return std::nullopt;
    }
    return link;
}

// Tries the provider's own meeting link first, then the conference entry points, then a link
// inside the location text. The entry points are looked up for either provider, and an item
// without conferenceData simply goes on to the location.
std::optional<std::string> joinLink(const Json& item, CalendarProvider provider) {
    std::optional<std::string> direct;
    if (isGoogle(provider)) {
        direct = text(item, "hangoutLink");
    } else if (const Json* meeting = object(item, "onlineMeeting")) {
        direct = text(*meeting, "joinUrl");
    }
    // A direct link decides alone, even one the safe-link rule drops later.
    if (auto link = parsedLink(direct)) {
        return link;
    }
    if (const Json* conference = object(item, "conferenceData")) {
        if (const Json* entries = objectList(*conference, "entryPoints")) {
            for (const Json& entry : *entries) {
                const auto link = parsedLink(text(entry, "uri"));
                // Entry points can also be phone numbers, so an address counts only when
                // CalendarMatcher finds a provider for it. The first such entry wins.
                if (link && CalendarMatcher::provider(link)) {
                    return link;
                }
            }
        }
    }
    std::optional<std::string> location = text(item, "location");
    // The location is bounded in place first, so the search sees the bounded text and not the one
    // that was sent.
    boundEventLocation(location);
    return CalendarMatcher::joinURL(location);
}

// Google puts the user's answer on the attendee marked "self", Microsoft on the event itself. The
// first "self" entry decides, even when it carries no answer.
std::optional<std::string> responseStatus(const Json& item, CalendarProvider provider) {
    if (isGoogle(provider)) {
        if (const Json* attendees = objectList(item, "attendees")) {
            for (const Json& attendee : *attendees) {
                if (isTrue(attendee, "self")) {
                    return text(attendee, "responseStatus");
                }
            }
        }
        return std::nullopt;
    }
    if (const Json* status = object(item, "responseStatus")) {
        return text(*status, "response");
    }
    return std::nullopt;
}

} // namespace

// Reads both shapes: Google's flat displayName and email, and Microsoft's name and address nested
// in emailAddress. Name and email fall back separately, so a value may take one from each shape.
CalendarAttendee CalendarProviderDecoder::attendee(const nlohmann::json& value) {
    CalendarAttendee attendee;
    const Json* address = object(value, "emailAddress");
    attendee.name = text(value, "displayName");
    if (!attendee.name && address) {
        attendee.name = text(*address, "name");
    }
    attendee.email = text(value, "email");
    if (!attendee.email && address) {
        attendee.email = text(*address, "address");
    }
    attendee.isSelf = value.is_object() && isTrue(value, "self");
    // Bounding comes last, so that it also covers values taken from the nested address.
    boundAttendee(attendee);
    return attendee;
}

Date CalendarProviderDecoder::date(const nlohmann::json& times, CalendarProvider provider) {
    std::optional<std::string> value = text(times, "dateTime");
    if (!value) {
        throw CalendarServiceError(CalendarServiceError::Kind::invalidResponse);
    }
    // Microsoft may send the zone apart from the time, such as "2024-05-01T10:00:00.0000000" with
    // the timeZone "UTC"; a "Z" is then added so that one parser serves both providers. Another
    // zone, or none, is refused and not converted.
    if (!isGoogle(provider) && !endsWithZoneDesignator(*value)) {
        const auto zone = text(times, "timeZone");
        if (zone != "UTC" && zone != "Etc/UTC") {
            throw CalendarServiceError(CalendarServiceError::Kind::invalidResponse);
        }
        *value += 'Z';
    }
    const auto parsed = parseInternetDateTime(*value);
    if (!parsed) {
        throw CalendarServiceError(CalendarServiceError::Kind::invalidResponse);
    }
    return *parsed;
}

std::optional<CalendarEvent> CalendarProviderDecoder::event(const nlohmann::json& item, CalendarProvider provider,
                                                            const std::string& calendarID) {
    if (!item.is_object()) {
        return std::nullopt;
    }
    auto id = text(item, "id");
    // These tests come before the times are read, because a removed or cancelled item may lack
    // start and end, and date throws for a time it cannot read.
    if (!id || text(item, "status") == "cancelled" || item.contains("@removed")) {
        return std::nullopt;
    }
    if (!isGoogle(provider) && isTrue(item, "isCancelled")) {
        return std::nullopt;
    }
    const Json* startObject = object(item, "start");
    const Json* endObject = object(item, "end");
    if (!startObject || !endObject) {
        return std::nullopt;
    }
    // Google gives all-day events a "date" in place of "dateTime", which would make date throw.
    // Leaving here skips the item and keeps the rest of the reply.
    if ((isGoogle(provider) && startObject->contains("date")) || isTrue(item, "isAllDay")) {
        return std::nullopt;
    }
    const Date start = date(*startObject, provider);
    const Date end = date(*endObject, provider);

    std::vector<CalendarAttendee> attendees;
    if (const Json* list = objectList(item, "attendees")) {
        attendees.reserve(list->size());
        for (const Json& entry : *list) {
            attendees.push_back(attendee(entry));
        }
    }
    const auto status = responseStatus(item, provider);
    std::optional<CalendarAttendee> organizer;
    if (const Json* found = object(item, "organizer")) {
        organizer = attendee(*found);
    }
    auto joinURL = joinLink(item, provider);
    // `make` bounds the title.
    std::string title = text(item, isGoogle(provider) ? "summary" : "subject").value_or(std::string(defaultTitle));
    // A text that is no URL cannot pass the safe-link rule of `make` either.
    auto eventURL = text(item, isGoogle(provider) ? "htmlLink" : "webLink");
    // "organizer" is Microsoft's answer for meetings the user called. Without an answer, or with a
    // tentative one, both flags stay false.
    const bool accepted = status == "accepted" || status == "organizer";
    const bool declined = status == "declined";
    return CalendarEvent::make(std::move(*id), provider, calendarID, std::move(title), start, end,
                               std::move(attendees), std::move(organizer), std::move(joinURL), std::move(eventURL),
                               accepted, declined, false);
}

std::vector<CalendarEvent> CalendarProviderDecoder::decode(std::string_view body, CalendarProvider provider,
                                                           const std::string& calendarID) {
    const Json document = json::parse(body);
    // Text that is not JSON already fails in json::parse with its own error; valid JSON of another
    // kind, such as [], ends here.
    if (!document.is_object()) {
        throw CalendarServiceError(CalendarServiceError::Kind::invalidResponse);
    }
    std::vector<CalendarEvent> events;
    // A missing or malformed list gives an empty result and no error, so callers cannot tell it
    // from a calendar without events.
    if (const Json* items = objectList(document, isGoogle(provider) ? "items" : "value")) {
        for (const Json& item : *items) {
            // Skipped items leave no gap, and the others keep the order of the reply.
            if (auto decoded = event(item, provider, calendarID)) {
                events.push_back(std::move(*decoded));
            }
        }
    }
    return events;
}

} // namespace mirvak
