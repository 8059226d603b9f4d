/*
 * Checks how calendar items in the JSON of Google and Outlook become CalendarEvent values. The
 * first test takes one small valid item, alters it with a patch and compares the result with the
 * matching base event altered in the same way, so a case states only its own difference. An item
 * can give an event, give nothing, or throw an invalidResponse error. The second test passes whole
 * response bodies to the decoder and shows how these outcomes combine: an item that gives nothing
 * is left out, while an unreadable time fails the entire body.
 */
#include "MirvakCore/calendar/CalendarProviderDecoder.h"
#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

using Json = nlohmann::json;
constexpr auto google = CalendarProvider::google;
constexpr auto outlook = CalendarProvider::outlook;

// Expected times are written as UTC instants, so a case with an offset also shows the conversion:
// 09:00+01:00 is expected as 08:00Z.
Date at(const char* text) {
    return Date::parseISO8601(text);
}

// The item every case starts from: an hour on 4 March 2025 in UTC.
Json baseItem(CalendarProvider provider) {
    Json item = {{"id", "e1"},
                 {"start", {{"dateTime", "2025-03-04T09:00:00Z"}}},
                 {"end", {{"dateTime", "2025-03-04T10:00:00Z"}}}};
    // The title is the one base key that differs between providers, so a patch for a title has to
    // use the key of its own provider.
    item[provider == google ? "summary" : "subject"] = "Standup";
    return item;
}

// The event the base item decodes to.
CalendarEvent baseEvent(CalendarProvider provider) {
    // Fields not set here keep their defaults. A plain item must therefore decode with no
    // attendees, organizer, response or links.
    CalendarEvent event;
    event.id = "e1";
    event.provider = provider;
    // This value is not part of the item. It has to equal the calendar ID passed to the decoder in
    // the test below.
    event.calendarID = "team@example.org";
    event.title = "Standup";
    event.start = at("2025-03-04T09:00:00Z");
    event.end = at("2025-03-04T10:00:00Z");
    return event;
}

// An address of exactly `bytes` bytes.
std::string address(std::size_t bytes) {
    // The domain takes 12 bytes, so a bound of 100 would give 88 letters before it. The size must
    // be at least 12, because the subtraction is unsigned.
    const std::string domain = "@example.org";
    return std::string(bytes - domain.size(), 'a') + domain;
}

// A location of `bytes` bytes that ends in a join link.
std::string endingInALink(std::size_t bytes) {
    const std::string link = " https://zoom.us/j/123456789";
    return std::string(bytes - link.size(), 'x') + link;
}

// The three ways an item can end: decoded, skipped without an error, or refused with an exception.
enum class Outcome { event,
                     none,
                     invalid };

TEST(CalendarProviderDecoder, DecodesItemsOfBothProviders) {
    // Columns: case, provider, a JSON merge patch over the base item (null
    // removes a key), the outcome, and the change to the base event
    // expected for `Outcome::event`.
    struct Case {
        const char* name;
        CalendarProvider provider;
        // Objects merge key by key, so a patch of start that adds only a date keeps the base
        // dateTime, and a date-only start has to remove dateTime with null. Arrays and plain
        // values replace what was there.
        Json patch;
        // An end that is missing or a start that is no object skips the item, but a start object
        // without dateTime is refused. A time that is present and cannot be read is refused as
        // well, so it is not lost in silence.
        Outcome outcome;
        // The default changes nothing, so a case without a function expects the plain base event.
        // It is called only for Outcome::event.
        std::function<void(CalendarEvent&)> expected = [](CalendarEvent&) {};
    };
    // Cancelled and removed items are skipped before their times are read, so garbage in start
    // does no harm there. Google times need an offset even beside a timeZone; Outlook times may
    // lack one if the zone is UTC or Etc/UTC. A fraction has one to seven digits and is cut to
    // milliseconds: 10:00:00.1239+01:00 is 09:00:00Z plus 0.123 seconds.
    const std::vector<Case> cases = {
        {"google plain item", google, Json::object(), Outcome::event},
        {"outlook plain item", outlook, Json::object(), Outcome::event},
        // Items that are not imported.
        {"no id", google, {{"id", nullptr}}, Outcome::none},
        {"an id that is no text", google, {{"id", 7}}, Outcome::none},
        {"google start with only a date", google, {{"start", {{"date", "2025-03-04"}, {"dateTime", nullptr}}}}, Outcome::none},
        {"google start with a date and a time", google, {{"start", {{"date", "2025-03-04"}}}}, Outcome::none},
        {"isAllDay for google", google, {{"isAllDay", true}}, Outcome::none},
        {"isAllDay for outlook", outlook, {{"isAllDay", true}}, Outcome::none},
        {"outlook isCancelled", outlook, {{"isCancelled", true}}, Outcome::none},
        {"google isCancelled is decoded", google, {{"isCancelled", true}}, Outcome::event},
        {"status cancelled, times unread", google, {{"status", "cancelled"}, {"start", {{"dateTime", "garbage"}}}}, Outcome::none},
        {"@removed, times unread", outlook, {{"@removed", {{"reason", "deleted"}}}, {"start", {{"dateTime", "x"}}}}, Outcome::none},
        {"@removed with an empty value", google, {{"@removed", Json::object()}}, Outcome::none},
        {"no end", google, {{"end", nullptr}}, Outcome::none},
        {"a start that is no object", outlook, {{"start", "2025-03-04T09:00:00Z"}}, Outcome::none},
        // Times.
        {"outlook seven-digit fraction in UTC", outlook, {{"start", {{"dateTime", "2025-03-04T09:00:00.0000000"}, {"timeZone", "UTC"}}}, {"end", {{"dateTime", "2025-03-04T10:00:00.5000000"}, {"timeZone", "Etc/UTC"}}}}, Outcome::event, [](CalendarEvent& e) { e.end = Date{at("2025-03-04T10:00:00Z").secondsSince1970 + 0.5}; }},
        {"outlook Windows zone name", outlook, {{"start", {{"dateTime", "2025-03-04T09:00:00.0000000"}, {"timeZone", "Pacific Standard Time"}}}}, Outcome::invalid},
        {"outlook no designator and no zone", outlook, {{"start", {{"dateTime", "2025-03-04T09:00:00"}}}}, Outcome::invalid},
        {"outlook explicit offset whatever timeZone says", outlook, {{"start", {{"dateTime", "2025-03-04T09:00:00+01:00"}, {"timeZone", "Pacific Standard Time"}}}}, Outcome::event, [](CalendarEvent& e) { e.start = at("2025-03-04T08:00:00Z"); }},
        {"google offset converted", google, {{"end", {{"dateTime", "2025-03-04T10:00:00-05:00"}}}}, Outcome::event, [](CalendarEvent& e) { e.end = at("2025-03-04T15:00:00Z"); }},
        {"google missing offset refused", google, {{"start", {{"dateTime", "2025-03-04T09:00:00"}, {"timeZone", "UTC"}}}}, Outcome::invalid},
        {"google lower-case zone letter refused", google, {{"start", {{"dateTime", "2025-03-04T09:00:00z"}}}}, Outcome::invalid},
        {"offset without colon refused", outlook, {{"start", {{"dateTime", "2025-03-04T09:00:00+0100"}}}}, Outcome::invalid},
        {"eight fraction digits refused", google, {{"start", {{"dateTime", "2025-03-04T09:00:00.12345678Z"}}}}, Outcome::invalid},
        {"a fraction counts to the millisecond", google, {{"end", {{"dateTime", "2025-03-04T10:00:00.1239+01:00"}}}}, Outcome::event, [](CalendarEvent& e) { e.end = Date{at("2025-03-04T09:00:00Z").secondsSince1970 + 123 / 1000.0}; }},
        {"an hour past 23 refused", google, {{"start", {{"dateTime", "2025-03-04T24:00:00Z"}}}}, Outcome::invalid},
        {"an empty fraction refused", google, {{"start", {{"dateTime", "2025-03-04T09:00:00.Z"}}}}, Outcome::invalid},
        {"a day that does not exist", google, {{"start", {{"dateTime", "2025-02-30T09:00:00Z"}}}}, Outcome::invalid},
        {"missing dateTime", google, {{"start", {{"dateTime", nullptr}, {"timeZone", "UTC"}}}}, Outcome::invalid},
        // Titles.
        {"google without summary", google, {{"summary", nullptr}}, Outcome::event, [](CalendarEvent& e) { e.title = "Calendar meeting"; }},
        {"google empty summary", google, {{"summary", ""}}, Outcome::event, [](CalendarEvent& e) { e.title = ""; }},
        {"outlook subject not a text", outlook, {{"subject", 3}}, Outcome::event, [](CalendarEvent& e) { e.title = "Calendar meeting"; }},
        // The user's response.
        {"google self declined", google, {{"attendees", Json::array({{{"email", "a@example.org"}, {"responseStatus", "accepted"}}, {{"email", "me@example.org"}, {"self", true}, {"responseStatus", "declined"}}})}}, Outcome::event, [](CalendarEvent& e) {
             // Only the attendee marked self speaks for the user. The first one has accepted, yet
             // the event must come out as declined and not as accepted.
             e.attendees = {{std::nullopt, "a@example.org", false}, {std::nullopt, "me@example.org", true}};
             // A declined answer sets this flag and an accepted or organizer answer sets the
             // other. A tentative one sets neither, as the self tentative case shows.
             e.declined = true;
         }},
        {"google without self attendee", google, {{"attendees", Json::array({{{"email", "a@example.org"}, {"responseStatus", "accepted"}}})}}, Outcome::event, [](CalendarEvent& e) { e.attendees = {{std::nullopt, "a@example.org", false}}; }},
        {"google self tentative", google, {{"attendees", Json::array({{{"self", true}, {"responseStatus", "tentative"}}})}}, Outcome::event, [](CalendarEvent& e) { e.attendees = {{std::nullopt, std::nullopt, true}}; }},
        {"outlook organizer response", outlook, {{"responseStatus", {{"response", "organizer"}}}}, Outcome::event, [](CalendarEvent& e) { e.accepted = true; }},
        {"outlook not responded", outlook, {{"responseStatus", {{"response", "notResponded"}}}}, Outcome::event},
        // Join links.
        {"Meet link over a Zoom entry point", google, {{"hangoutLink", "https://meet.google.com/abc-defg-hij"}, {"conferenceData", {{"entryPoints", Json::array({{{"uri", "https://zoom.us/j/123456789"}}})}}}}, Outcome::event, [](CalendarEvent& e) { e.joinURL = "https://meet.google.com/abc-defg-hij"; }},
        {"plain-http hangout link gives no join link at all", google, {{"hangoutLink", "http://meet.google.com/abc-defg-hij"}, {"conferenceData", {{"entryPoints", Json::array({{{"uri", "https://zoom.us/j/123456789"}}})}}}, {"location", "https://zoom.us/j/987654321"}}, Outcome::event},
        {"telephone then Zoom entry point", google, {{"conferenceData", {{"entryPoints", Json::array({{{"uri", "tel:+1-555-0100"}}, {{"uri", "https://zoom.us/j/123456789"}}})}}}}, Outcome::event, [](CalendarEvent& e) { e.joinURL = "https://zoom.us/j/123456789"; }},
        {"entry points of other hosts fall back to the location", google, {{"conferenceData", {{"entryPoints", Json::array({{{"uri", "https://example.org/call"}}, {{"label", "x"}}})}}}, {"location", "Room 4 or https://teams.microsoft.com/l/meetup-join/19%3ameeting_x"}}, Outcome::event, [](CalendarEvent& e) { e.joinURL = "https://teams.microsoft.com/l/meetup-join/19%3ameeting_x"; }},
        {"outlook onlineMeeting joinUrl", outlook, {{"onlineMeeting", {{"joinUrl", "https://teams.microsoft.com/l/meetup-join/19%3ameeting_y"}}}}, Outcome::event, [](CalendarEvent& e) { e.joinURL = "https://teams.microsoft.com/l/meetup-join/19%3ameeting_y"; }},
        {"outlook location object is not searched", outlook, {{"location", {{"displayName", "https://zoom.us/j/123456789"}}}}, Outcome::event},
        // Event links.
        {"https htmlLink", google, {{"htmlLink", "https://calendar.google.com/event?eid=1"}}, Outcome::event, [](CalendarEvent& e) { e.eventURL = "https://calendar.google.com/event?eid=1"; }},
        {"non-https htmlLink", google, {{"htmlLink", "http://calendar.google.com/event?eid=1"}}, Outcome::event},
        {"outlook webLink", outlook, {{"webLink", "https://outlook.office365.com/owa/?itemid=1"}}, Outcome::event, [](CalendarEvent& e) { e.eventURL = "https://outlook.office365.com/owa/?itemid=1"; }},
        // Attendees and organizer.
        {"a non-object attendee drops the list", google, {{"attendees", Json::array({{{"email", "a@example.org"}}, "b@example.org"})}}, Outcome::event},
        {"microsoft emailAddress attendee", outlook, {{"attendees", Json::array({{{"emailAddress", {{"name", "Ana"}, {"address", "ana@example.org"}}}}})}}, Outcome::event, [](CalendarEvent& e) { e.attendees = {{"Ana", "ana@example.org", false}}; }},
        {"google attendee names", google, {{"attendees", Json::array({{{"displayName", "Bo"}, {"email", "bo@example.org"}, {"self", false}}})}}, Outcome::event, [](CalendarEvent& e) { e.attendees = {{"Bo", "bo@example.org", false}}; }},
        {"an attendee of no known keys", outlook, {{"attendees", Json::array({{{"type", "resource"}}})}}, Outcome::event, [](CalendarEvent& e) { e.attendees = {{std::nullopt, std::nullopt, false}}; }},
        {"organizer object", outlook, {{"organizer", {{"emailAddress", {{"name", "Cy"}, {"address", "cy@x.org"}}}}}}, Outcome::event, [](CalendarEvent& e) { e.organizer = CalendarAttendee{"Cy", "cy@x.org", false}; }},
        // Texts over their bounds; the rules themselves are CalendarEvent's.
        {"a summary of 1,000,000 bytes is cut", google, {{"summary", std::string(1'000'000, 'a')}}, Outcome::event, [](CalendarEvent& e) { e.title = std::string(eventTitleLimit - 3, 'a') + "…"; }},
        {"a subject of 1,000,000 bytes is cut", outlook, {{"subject", std::string(1'000'000, 'a')}}, Outcome::event, [](CalendarEvent& e) { e.title = std::string(eventTitleLimit - 3, 'a') + "…"; }},
        {"addresses at and over the bound", outlook, {{"attendees", Json::array({{{"emailAddress", {{"name", "Ana"}, {"address", address(attendeeEmailLimit)}}}}, {{"emailAddress", {{"name", "Bo"}, {"address", address(attendeeEmailLimit + 1)}}}}})}, {"organizer", {{"emailAddress", {{"address", address(1'000'000)}}}}}}, Outcome::event, [](CalendarEvent& e) {
             // An address at the bound is kept whole, and one byte more drops it while the name
             // stays. It is not shortened like a title, since a shortened address would belong to
             // someone else.
             e.attendees = {{"Ana", address(attendeeEmailLimit), false}, {"Bo", std::nullopt, false}};
             // The organizer had nothing but the oversized address, so an empty attendee remains;
             // the organizer itself does not become absent.
             e.organizer = CalendarAttendee{};
         }},
        {"a google address of 1,000,000 bytes", google, {{"attendees", Json::array({{{"displayName", "Bo"}, {"email", address(1'000'000)}}})}}, Outcome::event, [](CalendarEvent& e) { e.attendees = {{"Bo", std::nullopt, false}}; }},
        {"a long location is searched at its start", google, {{"location", "https://zoom.us/j/123456789 " + std::string(1'000'000, 'x')}}, Outcome::event, [](CalendarEvent& e) { e.joinURL = "https://zoom.us/j/123456789"; }},
        {"a link that ends a location at the bound", google, {{"location", endingInALink(eventLocationLimit)}}, Outcome::event, [](CalendarEvent& e) { e.joinURL = "https://zoom.us/j/123456789"; }},
        {"a link across the location's bound is not cut short", google, {{"location", endingInALink(eventLocationLimit + 1)}}, Outcome::event},
    };
    for (const Case& c : cases) {
        // Adds the case name to each failure inside the loop, as all cases share the same checks.
        SCOPED_TRACE(c.name);
        Json item = baseItem(c.provider);
        // The patch is applied to a fresh base item on every pass, so no case sees the changes of
        // another.
        item.merge_patch(c.patch);
        switch (c.outcome) {
        case Outcome::event: {
            CalendarEvent expected = baseEvent(c.provider);
            // Expected titles over the bound end in an ellipsis, which takes three bytes in UTF-8.
            // With eventTitleLimit - 3 letters before it, the title fills the bound exactly.
            c.expected(expected);
            const auto decoded = CalendarProviderDecoder::event(item, c.provider, "team@example.org");
            // Fatal because the next line dereferences the result. A failure here ends the whole
            // test, so the cases after it do not run.
            ASSERT_TRUE(decoded.has_value());
            // Compares the whole event, so fields a case does not mention are checked as well. A
            // plain-http hangout link, for one, must leave the join link empty although Zoom links
            // stand in the entry points and the location.
            EXPECT_EQ(*decoded, expected);
            break;
        }
        case Outcome::none:
            // An exception would fail the test here, which keeps skipped items distinct from
            // refused ones.
            EXPECT_EQ(CalendarProviderDecoder::event(item, c.provider, "team@example.org"), std::nullopt);
            break;
        case Outcome::invalid:
            try {
                CalendarProviderDecoder::event(item, c.provider, "team@example.org");
                // Reached only when the decoder returned normally. An exception of another type is
                // not caught here and fails the test through GoogleTest.
                ADD_FAILURE() << "decoded";
            } catch (const CalendarServiceError& error) {
                EXPECT_EQ(error.kind(), CalendarServiceError::Kind::invalidResponse);
            }
            break;
        }
    }
}

// Covers what a single item cannot show: which key holds the list, what happens to the neighbours
// of a skipped item, and which error a bad body gives.
TEST(CalendarProviderDecoder, DecodesTheItemListOfABody) {
    Json cancelled = baseItem(google);
    cancelled["id"] = "gone";
    cancelled["status"] = "cancelled";
    // The cancelled item stands first, so the other one is found only if the decoder carries on
    // after a skip. The sync token beside the list must not disturb it.
    const Json body = {{"items", Json::array({cancelled, baseItem(google)})}, {"nextSyncToken", "t"}};
    EXPECT_EQ(CalendarProviderDecoder::decode(body.dump(), google, "team@example.org"),
              std::vector<CalendarEvent>{baseEvent(google)});

    // Microsoft's list is "value"; Google's key there is no list of it.
    const Json graph = {{"items", Json::array({baseItem(outlook)})}, {"value", Json::array({baseItem(outlook)})}};
    // Each of the two lists holds one event, so a count of 2 would mean that both had been read.
    EXPECT_EQ(CalendarProviderDecoder::decode(graph.dump(), outlook, "team@example.org").size(), 1u);
    // A list key that holds something other than a list gives no events and no error.
    EXPECT_TRUE(CalendarProviderDecoder::decode(R"({"items": 3})", google, "c").empty());

    try {
        // The text is valid JSON, but its top level is an array and not an object, so it is
        // refused as an invalid response even though the item inside would decode.
        CalendarProviderDecoder::decode(Json::array({baseItem(google)}).dump(), google, "c");
        ADD_FAILURE() << "an array decoded";
    } catch (const CalendarServiceError& error) {
        EXPECT_EQ(error.kind(), CalendarServiceError::Kind::invalidResponse);
    }
    // Text that is not JSON at all fails earlier, in the parser, and gives a DecodingError in
    // place of a CalendarServiceError. Callers that tell the two apart rely on this.
    EXPECT_THROW(CalendarProviderDecoder::decode("{\"items\": [", google, "c"), json::DecodingError);

    // A time that cannot be read stops the whole body.
    Json unreadable = baseItem(google);
    // Replaces only the time inside start and leaves the rest valid, so the time alone causes the
    // failure.
    unreadable["start"]["dateTime"] = "tomorrow";
    // The readable item comes first and would decode by itself. The exception shows that no
    // partial list is returned, so a caller cannot take a broken answer for a complete one.
    const Json failing = {{"items", Json::array({baseItem(google), unreadable})}};
    EXPECT_THROW(CalendarProviderDecoder::decode(failing.dump(), google, "c"), CalendarServiceError);
}

} // namespace
} // namespace mirvak
