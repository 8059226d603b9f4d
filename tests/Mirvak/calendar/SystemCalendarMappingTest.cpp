/*
 * Checks how a single iCalendar VEVENT becomes a CalendarEvent, with no calendar service involved:
 * libical parses the text in this process and the component goes straight to
 * EvolutionCalendarSource's static functions. Most cases pass through one helper, which completes
 * a few given lines to a whole VEVENT and returns the mapped event, or nullopt for an event that
 * is to be skipped. A table of rows covers the rules field by field. The tests after it take on
 * overlong texts, one occurrence of a series, mailto values and the order of calendars.
 */
#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "tests/support/ScopedTimeZone.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

Date at(const char* iso) { return Date::parseISO8601(iso); }

// One VEVENT made of the given lines after a UID, DTSTART and DTEND that
// each row may replace by naming the property itself.
std::optional<CalendarEvent> mapped(const std::vector<std::string>& lines,
                                    const std::optional<EvolutionCalendarSource::Occurrence>& occurrence = std::nullopt) {
    std::string text = "BEGIN:VEVENT\n";
    // Matches at the start of a line only, so "DTSTART" finds both "DTSTART:…" and
    // "DTSTART;TZID=…", but not "-DTSTART". That is why the conditions below ask for the form with
    // the dash separately.
    auto has = [&](const char* name) {
        for (const std::string& line : lines) {
            if (line.rfind(name, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    if (!has("UID") && !has("-UID")) {
        text += "UID:event-1\n";
    }
    if (!has("DTSTART") && !has("-DTSTART")) {
        text += "DTSTART:20250312T090000Z\n";
    }
    // A DURATION holds the default DTEND back as well, since a VEVENT may not have both: with
    // PT45M the default start of 09:00 must give an end of 09:45.
    if (!has("DTEND") && !has("DURATION") && !has("-DTEND")) {
        text += "DTEND:20250312T093000Z\n";
    }
    for (const std::string& line : lines) {
        // Lines with a dash have done their work above by holding back a default; they are not
        // iCalendar and must not reach the parser. A line needs at least one character, as front()
        // of an empty string is undefined.
        if (line.front() != '-') {
            text += line + "\n";
        }
    }
    text += "END:VEVENT\n";
    icalcomponent* component = icalcomponent_new_from_string(text.c_str());
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_NE(component, nullptr) << text;
    EvolutionCalendarSource::Context context;
    context.calendarID = "calendar-uid";
    context.userAddresses = {"me@example.org"};
    auto event = EvolutionCalendarSource::calendarEvent(component, context, occurrence);
    // The parsed component belongs to the caller. The checks read the event after this, so the
    // event must not point into the component.
    icalcomponent_free(component);
    return event;
}

TEST(SystemCalendarMappingTest, EachFieldFollowsItsRule) {
    // Berlin is one hour ahead of UTC on 12 March, so a floating 09:00 must come out as 08:00Z.
    // London is level with UTC that day: its 09:00 stays 09:00Z, and a mapping that ignored the
    // TZID would be an hour off.
    test::ScopedTimeZone zone("Europe/Berlin");
    // name | lines of the VEVENT ("-NAME" leaves out a default) | check
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        // Takes the optional itself, not the event, so that a row can also demand that there is
        // none.
        std::function<void(const std::optional<CalendarEvent>&)> check;
    };
    // Reports a missing event, then hands back an empty one, so that the field checks never
    // dereference an empty optional and the later rows still run.
    const auto present = [](const std::optional<CalendarEvent>& event) {
        EXPECT_TRUE(event.has_value());
        return event.value_or(CalendarEvent{});
    };
    const auto absent = [](const std::optional<CalendarEvent>& event) { EXPECT_FALSE(event.has_value()); };
    const std::vector<Row> rows = {
        {"identity, calendar and times",
         {"SUMMARY:Planning"},
         [&](const auto& event) {
             const CalendarEvent e = present(event);
             // The id is the bare UID here. A RECURRENCE-ID adds a slash and its time in UTC, as
             // in the last row: 10:00 in Berlin on 17 March gives "event-1/20250317T090000Z".
             EXPECT_EQ(e.id, "event-1");
             EXPECT_EQ(e.provider, CalendarProvider::apple);
             EXPECT_EQ(e.calendarID, "calendar-uid");
             EXPECT_EQ(e.title, "Planning");
             EXPECT_EQ(e.start, at("2025-03-12T09:00:00Z"));
             EXPECT_EQ(e.end, at("2025-03-12T09:30:00Z"));
             EXPECT_FALSE(e.eventURL);
             EXPECT_FALSE(e.allDay);
             EXPECT_FALSE(e.declined);
             EXPECT_FALSE(e.accepted);
             EXPECT_TRUE(e.attendees.empty());
             EXPECT_FALSE(e.organizer);
         }},
        {"no summary", {}, [&](const auto& event) { EXPECT_EQ(present(event).title, "Calendar meeting"); }},
        {"a duration instead of an end",
         {"DURATION:PT45M"},
         [&](const auto& event) { EXPECT_EQ(present(event).end, at("2025-03-12T09:45:00Z")); }},
        {"a zone of its own",
         {"DTSTART;TZID=Europe/London:20250312T090000", "DTEND;TZID=Europe/London:20250312T100000"},
         [&](const auto& event) { EXPECT_EQ(present(event).start, at("2025-03-12T09:00:00Z")); }},
        {"floating times are the machine's",
         {"DTSTART:20250312T090000", "DTEND:20250312T100000"},
         [&](const auto& event) { EXPECT_EQ(present(event).start, at("2025-03-12T08:00:00Z")); }},
        {"all-day", {"DTSTART;VALUE=DATE:20250312", "DTEND;VALUE=DATE:20250313"}, absent},
        {"cancelled", {"STATUS:CANCELLED"}, absent},
        {"declined by the user", {"ATTENDEE;PARTSTAT=DECLINED:mailto:Me@Example.org"}, absent},
        {"declined by someone else",
         {"ATTENDEE;PARTSTAT=DECLINED:mailto:other@example.org"},
         [&](const auto& event) { EXPECT_EQ(present(event).attendees.size(), 1u); }},
        {"no UID", {"-UID"}, absent},
        {"no start", {"-DTSTART", "-DTEND"}, absent},
        {"no end", {"-DTEND"}, absent},
        {"attendees in order, the user marked",
         {"ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann@example.org",
          "ATTENDEE;PARTSTAT=TENTATIVE:mailto:ME@example.ORG", "ATTENDEE;CN=Room:urn:uuid:room-1"},
         [&](const auto& event) {
             const CalendarEvent e = present(event);
             // A failure leaves only this lambda, before the indexing below; the loop goes on with
             // the next row.
             ASSERT_EQ(e.attendees.size(), 3u);
             EXPECT_EQ(e.attendees[0], (CalendarAttendee{"Ann Lee", "ann@example.org", false}));
             EXPECT_EQ(e.attendees[1], (CalendarAttendee{std::nullopt, "ME@example.ORG", true}));
             // A urn is no mail address, yet the entry stays in the list with its name alone.
             EXPECT_EQ(e.attendees[2], (CalendarAttendee{"Room", std::nullopt, false}));
             // Ann's ACCEPTED does not count: only the user's own answer does.
             EXPECT_FALSE(e.accepted) << "the user is only tentative";
         }},
        {"escaped plus and a query in mailto",
         {"ATTENDEE:mailto:ann%2Bcal@example.org", "ATTENDEE:mailto:bo@example.org?subject=Hi"},
         [&](const auto& event) {
             const CalendarEvent e = present(event);
             ASSERT_EQ(e.attendees.size(), 2u);
             EXPECT_EQ(e.attendees[0].email, "ann+cal@example.org");
             EXPECT_EQ(e.attendees[1].email, "bo@example.org");
         }},
        {"the user accepted",
         {"ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org"},
         [&](const auto& event) { EXPECT_TRUE(present(event).accepted); }},
        {"the user organizes without an attendee entry",
         {"ORGANIZER;CN=Me:mailto:me@example.org", "ATTENDEE:mailto:ann@example.org"},
         [&](const auto& event) {
             const CalendarEvent e = present(event);
             // No ATTENDEE is the user here, so organizing the meeting is enough to count as
             // accepted.
             EXPECT_TRUE(e.accepted);
             EXPECT_EQ(e.organizer, (CalendarAttendee{"Me", "me@example.org", true}));
         }},
        {"tentative while someone else organizes",
         {"ORGANIZER:mailto:boss@example.org", "ATTENDEE;PARTSTAT=TENTATIVE:mailto:me@example.org"},
         [&](const auto& event) { EXPECT_FALSE(present(event).accepted); }},
        {"a meeting link in URL wins over the location",
         {"URL:https://meet.google.com/abc-defg-hij", "LOCATION:https://zoom.us/j/123456789"},
         [&](const auto& event) { EXPECT_EQ(present(event).joinURL, "https://meet.google.com/abc-defg-hij"); }},
        {"an ordinary page in URL leaves the location's link",
         {"URL:https://intranet.example.org/agenda", "LOCATION:Room 4 or https://zoom.us/j/123456789"},
         [&](const auto& event) {
             const CalendarEvent e = present(event);
             EXPECT_EQ(e.joinURL, "https://zoom.us/j/123456789");
             // The agenda page is not kept as the event's URL either.
             EXPECT_FALSE(e.eventURL);
         }},
        {"no link anywhere", {"LOCATION:Room 4"}, [&](const auto& event) { EXPECT_FALSE(present(event).joinURL); }},
        {"a detached occurrence carries its recurrence",
         {"RECURRENCE-ID;TZID=Europe/Berlin:20250317T100000"},
         [&](const auto& event) { EXPECT_EQ(present(event).id, "event-1/20250317T090000Z"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.check(mapped(row.lines));
    }
}

// iCalendar text cannot hold an empty SUMMARY (the parser drops it), but a
// component built by a program can.
TEST(SystemCalendarMappingTest, AnEmptySummaryStaysEmpty) {
    icalcomponent* component = icalcomponent_new_from_string(
        "BEGIN:VEVENT\nUID:event-1\nDTSTART:20250312T090000Z\nDTEND:20250312T093000Z\nEND:VEVENT\n");
    ASSERT_NE(component, nullptr);
    // The component takes ownership of the property, so freeing the component frees both.
    icalcomponent_add_property(component, icalproperty_new_summary(""));
    const auto event = EvolutionCalendarSource::calendarEvent(component, {"calendar-uid", {}});
    icalcomponent_free(component);
    ASSERT_TRUE(event);
    // Only a missing SUMMARY gets the title "Calendar meeting"; an empty one is kept.
    EXPECT_EQ(event->title, "");
}

// A subscribed calendar file may hold texts of any size: they are bounded
// as every event's are, and the long location is still searched for its
// join link.
TEST(SystemCalendarMappingTest, LongTextsOfACalendarFileAreBounded) {
    const std::string overlongAddress = std::string(1'000'000, 'a') + "@example.org";
    // "@example.org" has 12 characters, so the whole address is exactly one over the limit.
    const std::string addressOverTheBound = std::string(attendeeEmailLimit + 1 - 12, 'b') + "@example.org";
    const auto event = mapped({"SUMMARY:" + std::string(1'000'000, 's'),
                               "LOCATION:https://zoom.us/j/123456789 " + std::string(1'000'000, 'x'),
                               "ATTENDEE;CN=" + std::string(attendeeNameLimit + 1, 'n') + ":mailto:" + overlongAddress,
                               "ATTENDEE;CN=Me:mailto:me@example.org",
                               "ORGANIZER;CN=Dana:mailto:" + addressOverTheBound});
    ASSERT_TRUE(event);
    // The ellipsis takes three bytes in UTF-8, so the cut title fills eventTitleLimit bytes
    // exactly.
    EXPECT_EQ(event->title, std::string(eventTitleLimit - 3, 's') + "…");
    EXPECT_EQ(event->joinURL, "https://zoom.us/j/123456789");
    // Names and addresses over their limits are dropped, not shortened as the title is. The
    // attendee remains as an entry without either, so the number of people stays right.
    EXPECT_EQ(event->attendees, (std::vector<CalendarAttendee>{{std::nullopt, std::nullopt, false},
                                                               {"Me", "me@example.org", true}}));
    // Each bound works on its own: the address goes, the name stays.
    EXPECT_EQ(event->organizer, (CalendarAttendee{"Dana", std::nullopt, false}));
}

TEST(SystemCalendarMappingTest, AnOccurrenceTakesItsOwnTimesAndRecurrence) {
    EvolutionCalendarSource::Occurrence occurrence{at("2025-03-19T09:00:00Z"), at("2025-03-19T09:30:00Z"),
                                               std::string("20250319T090000Z")};
    // The VEVENT itself still starts on 12 March, so the expected 19 March can only come from the
    // occurrence. The RRULE is not expanded: one call gives one event.
    const auto event = mapped({"RRULE:FREQ=WEEKLY;COUNT=3"}, occurrence);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->id, "event-1/20250319T090000Z");
    EXPECT_EQ(event->start, occurrence.start);
    EXPECT_EQ(event->end, occurrence.end);
    // Provider, calendar and id together, so equal UIDs in two calendars remain different events.
    EXPECT_EQ(event->identity(), "apple:calendar-uid:event-1/20250319T090000Z");
}

TEST(SystemCalendarMappingTest, MailtoAddresses) {
    // value | address
    const std::vector<std::pair<const char*, std::optional<std::string>>> rows = {
        {"mailto:ann@example.org", "ann@example.org"},
        {"mailto:Ann.Lee@Example.org", "Ann.Lee@Example.org"},
        {"mailto:a%2Bb@example.org", "a+b@example.org"},
        {"mailto:ann@example.org?subject=Hi&body=x", "ann@example.org"},
        {"MAILTO:ann@example.org", std::nullopt},
        {"https://example.org/ann", std::nullopt},
        {"ann@example.org", std::nullopt},
        {"mailto:bad%zzescape@example.org", std::nullopt},
        {"mailto:cut%2", std::nullopt},
        {"mailto:", std::nullopt},
    };
    for (const auto& [value, address] : rows) {
        SCOPED_TRACE(value);
        // The scheme counts only in lower case, while the address keeps its own spelling. A broken
        // escape such as "%zz" voids the whole value instead of giving part of an address.
        EXPECT_EQ(EvolutionCalendarSource::email(value), address);
    }
}

TEST(SystemCalendarMappingTest, CalendarsSortByTitleIgnoringCaseWithNumbersByValue) {
    // Compared character by character, "Work 10" would come before "work 2", as '1' sorts before
    // '2'; by value, 2 comes before 10.
    const auto sorted = EvolutionCalendarSource::sortedByTitle(
        {{"1", "Work 10"}, {"2", "work 2"}, {"3", "Home"}, {"4", "home"}, {"5", "Home"}});
    std::vector<std::string> order;
    for (const auto& calendar : sorted) {
        // IDs are compared because two calendars are both titled "Home": titles alone could not
        // show whether 3 and 5 had changed places.
        order.push_back(calendar.id);
    }
    // "Home" and "home" differ only in case: equal, so listing order stays.
    EXPECT_EQ(order, (std::vector<std::string>{"3", "4", "5", "2", "1"}));
}

} // namespace
} // namespace mirvak
