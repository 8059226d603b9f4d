#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "tests/support/FakeServer.h"
#include "tests/support/PrivateCalendarService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mirvak {
namespace {

Date at(const char* iso) { return Date::parseISO8601(iso); }

std::string calendarText(const std::vector<std::string>& events) {
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak tests//EN\n";
    for (const std::string& event : events) {
        text += "BEGIN:VEVENT\nDTSTAMP:20250301T000000Z\n" + event + "END:VEVENT\n";
    }
    return text + "END:VCALENDAR\n";
}

std::string timed(const std::string& uid, const char* start, const char* end, const std::string& more = "") {
    return "UID:" + uid + "\nDTSTART:" + start + "\nDTEND:" + end + "\n" + more;
}

std::map<std::string, CalendarEvent> byID(const std::vector<CalendarEvent>& events) {
    std::map<std::string, CalendarEvent> result;
    for (const CalendarEvent& event : events) {
        result.emplace(event.id, event);
    }
    return result;
}

// The system calendar source against the real calendar service on a
// private bus, filled through the eds-calendar helper.
class EvolutionCalendarSourceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.started()); }

    std::vector<std::string> titles() {
        std::vector<std::string> result;
        for (const CalendarSelection& calendar : source.calendars()) {
            result.push_back(calendar.title);
        }
        return result;
    }

    const Date windowStart = at("2025-03-09T00:00:00Z");
    const Date windowEnd = at("2025-03-26T00:00:00Z");
    test::PrivateCalendarService service;
    EvolutionCalendarSource source;
};

TEST_F(EvolutionCalendarSourceTest, AFreshServiceIsAuthorizedWithItsStandardCalendars) {
    EXPECT_EQ(source.provider(), CalendarProvider::apple);
    EXPECT_EQ(source.authorizationState(), CalendarAuthorization::authorized);
    EXPECT_EQ(source.requestAccess(), CalendarAuthorization::authorized);
    const std::vector<std::string> listed = titles();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Personal"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Birthdays & Anniversaries"), listed.end());
}

TEST_F(EvolutionCalendarSourceTest, CalendarsAreSortedByTitleAndDisabledOnesLeftOut) {
    service.createCalendar("Work 10");
    service.createCalendar("work 2");
    service.createCalendar("Home");
    const std::string hidden = service.createCalendar("Archive");
    service.disable(hidden);
    std::vector<std::string> ours;
    for (const std::string& title : titles()) {
        if (title == "Work 10" || title == "work 2" || title == "Home" || title == "Archive") {
            ours.push_back(title);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"Home", "work 2", "Work 10"}));
    for (const CalendarSelection& calendar : source.calendars()) {
        EXPECT_NE(calendar.id, hidden);
    }
}

TEST_F(EvolutionCalendarSourceTest, EventsAreMappedAndTheUnwantedOnesSkipped) {
    service.addIdentity("me@example.org");
    const std::string work = service.createCalendar("Work");
    const std::string other = service.createCalendar("Other");
    service.addEvents(work,
                      calendarText({
                          timed("plain", "20250312T090000Z", "20250312T093000Z", "SUMMARY:Planning\n"),
                          timed("untitled", "20250312T100000Z", "20250312T103000Z"),
                          "UID:all-day\nDTSTART;VALUE=DATE:20250312\nDTEND;VALUE=DATE:20250313\nSUMMARY:Off\n",
                          timed("cancelled", "20250312T110000Z", "20250312T113000Z", "STATUS:CANCELLED\n"),
                          timed("declined", "20250312T120000Z", "20250312T123000Z",
                                "ORGANIZER:mailto:boss@example.org\n"
                                "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.org\n"),
                          timed("people", "20250313T090000Z", "20250313T093000Z",
                                "ORGANIZER;CN=Boss:mailto:boss@example.org\n"
                                "ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED:mailto:ann%2Bcal@example.org\n"
                                "ATTENDEE;PARTSTAT=TENTATIVE:mailto:Me@Example.org?subject=x\n"
                                "ATTENDEE:https://example.org/room\n"),
                          timed("organized", "20250313T100000Z", "20250313T103000Z",
                                "ORGANIZER:mailto:me@example.org\nATTENDEE:mailto:ann@example.org\n"),
                          timed("accepted", "20250313T110000Z", "20250313T113000Z",
                                "ORGANIZER:mailto:boss@example.org\n"
                                "ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org\n"),
                          timed("link-in-url", "20250314T090000Z", "20250314T093000Z",
                                "URL:https://meet.google.com/abc-defg-hij\nLOCATION:https://zoom.us/j/111222333\n"),
                          timed("page-in-url", "20250314T100000Z", "20250314T103000Z",
                                "URL:https://intranet.example.org/agenda\n"
                                "LOCATION:Room 4\\, https://zoom.us/j/111222333\n"),
                          timed("outside", "20250401T090000Z", "20250401T093000Z"),
                      }));
    service.addEvents(other, calendarText({timed("elsewhere", "20250312T090000Z", "20250312T093000Z")}));

    const auto events = byID(source.events(windowStart, windowEnd, {work}));
    std::vector<std::string> ids;
    for (const auto& [id, event] : events) {
        ids.push_back(id);
        EXPECT_EQ(event.calendarID, work);
        EXPECT_EQ(event.provider, CalendarProvider::apple);
        EXPECT_FALSE(event.eventURL);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"accepted", "link-in-url", "organized", "page-in-url", "people", "plain",
                                             "untitled"}));
    EXPECT_EQ(events.at("plain").title, "Planning");
    EXPECT_EQ(events.at("plain").start, at("2025-03-12T09:00:00Z"));
    EXPECT_EQ(events.at("plain").end, at("2025-03-12T09:30:00Z"));
    EXPECT_EQ(events.at("untitled").title, "Calendar meeting");

    const CalendarEvent& people = events.at("people");
    ASSERT_EQ(people.attendees.size(), 3u);
    EXPECT_EQ(people.attendees[0], (CalendarAttendee{"Ann", "ann+cal@example.org", false}));
    EXPECT_EQ(people.attendees[1], (CalendarAttendee{std::nullopt, "Me@Example.org", true}));
    EXPECT_EQ(people.attendees[2], (CalendarAttendee{std::nullopt, std::nullopt, false}));
    EXPECT_EQ(people.organizer, (CalendarAttendee{"Boss", "boss@example.org", false}));
    EXPECT_FALSE(people.accepted) << "tentative, someone else organizes";
    EXPECT_TRUE(events.at("organized").accepted);
    EXPECT_TRUE(events.at("accepted").accepted);

    EXPECT_EQ(events.at("link-in-url").joinURL, "https://meet.google.com/abc-defg-hij");
    EXPECT_EQ(events.at("page-in-url").joinURL, "https://zoom.us/j/111222333");
    EXPECT_FALSE(events.at("plain").joinURL);

    // Both calendars at once.
    EXPECT_EQ(source.events(windowStart, windowEnd, {work, other}).size(), 8u);
}

TEST_F(EvolutionCalendarSourceTest, AWeeklySeriesGivesOneEventPerOccurrence) {
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({
                                timed("weekly", "20250310T090000Z", "20250310T093000Z",
                                      "SUMMARY:Weekly\nRRULE:FREQ=WEEKLY;COUNT=4\n"),
                                // The second occurrence moved by an hour.
                                "UID:weekly\nRECURRENCE-ID:20250317T090000Z\nDTSTART:20250317T100000Z\n"
                                "DTEND:20250317T103000Z\nSUMMARY:Weekly (moved)\n",
                            }));
    // The fourth occurrence (31 March) lies outside the window.
    const auto events = byID(source.events(windowStart, windowEnd, {work}));
    std::vector<std::string> ids;
    for (const auto& [id, event] : events) {
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"weekly/20250310T090000Z", "weekly/20250317T090000Z",
                                             "weekly/20250324T090000Z"}));
    EXPECT_EQ(events.at("weekly/20250317T090000Z").start, at("2025-03-17T10:00:00Z"));
    EXPECT_EQ(events.at("weekly/20250317T090000Z").title, "Weekly (moved)");
    EXPECT_EQ(events.at("weekly/20250324T090000Z").start, at("2025-03-24T09:00:00Z"));
    EXPECT_EQ(events.at("weekly/20250324T090000Z").title, "Weekly");
}

TEST_F(EvolutionCalendarSourceTest, NoOrUnknownCalendarsGiveNoEvents) {
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({timed("plain", "20250312T090000Z", "20250312T093000Z")}));
    EXPECT_TRUE(source.events(windowStart, windowEnd, {}).empty());
    EXPECT_TRUE(source.events(windowStart, windowEnd, {"no-such-calendar"}).empty());
    const std::string hidden = service.createCalendar("Hidden");
    service.addEvents(hidden, calendarText({timed("hidden", "20250312T090000Z", "20250312T093000Z")}));
    service.disable(hidden);
    EXPECT_TRUE(source.events(windowStart, windowEnd, {hidden}).empty());
}

TEST_F(EvolutionCalendarSourceTest, ChangesOfEventsAndCalendarsAreReported) {
    const std::string work = service.createCalendar("Work");
    std::atomic<int> changes{0};
    auto changed = std::make_shared<test::Gate>();
    source.observeChanges([&changes, changed] {
        ++changes;
        changed->open();
    });
    source.calendars(); // watching begins
    service.addEvents(work, calendarText({timed("new", "20250312T090000Z", "20250312T093000Z")}));
    EXPECT_TRUE(changed->wait());
}

// A bus without the calendar service: nothing can be started.
TEST(EvolutionCalendarSourceWithoutServiceTest, IsRestrictedWithEmptyLists) {
    test::PrivateCalendarService bus(false);
    ASSERT_TRUE(bus.started());
    EvolutionCalendarSource source;
    EXPECT_EQ(source.authorizationState(), CalendarAuthorization::restricted);
    EXPECT_EQ(source.requestAccess(), CalendarAuthorization::restricted);
    EXPECT_TRUE(source.calendars().empty());
    EXPECT_TRUE(source.events(at("2025-03-09T00:00:00Z"), at("2025-03-26T00:00:00Z"), {"system-calendar"}).empty());
}

} // namespace
} // namespace mirvak
