#pragma once

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/CalendarProvider.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Turns the event resources of Google Calendar (provider `google`) and of
// Microsoft Graph's calendar view (every other provider) into
// `CalendarEvent` values. This is where the policy on remote events is
// fixed: cancelled and removed items and all-day events are not imported,
// times become instants, the user's own response decides `accepted` and
// `declined`, and one join link is chosen among the places the providers
// put meeting links. Texts are bounded as `CalendarEvent::make` bounds them
// (CalendarTextBounds.h); of a location only its bounded start is searched
// for a link.
//
// Reading is tolerant: a key whose value has another type than the rule
// asks for counts as absent, and a missing id, start or end, a cancellation
// or removal mark, or an all-day mark gives no event. Only a time that
// cannot be read fails, with `CalendarServiceError::invalidResponse`.
//
// Stateless; every function may run on any thread.
struct CalendarProviderDecoder {
    // One item: the event, or nothing for an item that is not imported.
    // Throws `invalidResponse` when its start or end cannot be read.
    static std::optional<CalendarEvent> event(const nlohmann::json& item, CalendarProvider provider,
                                              const std::string& calendarID);

    // The instant of a "start" or "end" object: its "dateTime" as an ISO
    // 8601 internet date-time (hyphens, "T", colons, an optional fraction of
    // one to seven digits, "Z" or a "+HH:MM"/"-HH:MM" offset). For Microsoft
    // a text without zone designator is read as UTC when "timeZone" is
    // exactly "UTC" or "Etc/UTC"; a designator wins over "timeZone". Throws
    // `invalidResponse` otherwise.
    static Date date(const nlohmann::json& object, CalendarProvider provider);

    // An attendee or organizer object: "displayName" (else
    // "emailAddress"."name"), "email" (else "emailAddress"."address"), and
    // `isSelf` when "self" is true; a name or address over its bound is
    // absent. Never fails.
    static CalendarAttendee attendee(const nlohmann::json& object);

    // The events of one response body's item list ("items" for Google,
    // "value" for Microsoft), in item order. A body that is not JSON throws
    // the reader's `json::DecodingError`; a top level that is not an object
    // throws `invalidResponse`; an item whose time cannot be read stops the
    // decoding with its failure.
    static std::vector<CalendarEvent> decode(std::string_view body, CalendarProvider provider,
                                             const std::string& calendarID);

    // The title of an item that has none.
    static constexpr std::string_view defaultTitle = "Calendar meeting";
};

} // namespace mirvak
