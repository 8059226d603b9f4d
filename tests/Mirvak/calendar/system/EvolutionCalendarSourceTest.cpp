#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/Eventually.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FileContents.h"
#include "tests/support/PrivateCalendarService.h"
#include "tests/support/StoppedProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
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

    // Disables `calendar` once the source lists it, and waits until the
    // source no longer does: its registry hears of each change on the
    // source's own thread, after the service has made it.
    void disable(const std::string& calendar) {
        const auto listed = [&] {
            const std::vector<CalendarSelection> all = source.calendars();
            return std::any_of(all.begin(), all.end(),
                               [&](const CalendarSelection& shown) { return shown.id == calendar; });
        };
        ASSERT_TRUE(test::eventually(listed)) << "the source never listed the new calendar";
        service.disable(calendar);
        ASSERT_TRUE(test::eventually([&] { return !listed(); })) << "the source still lists the disabled calendar";
    }

    // A calendar the service keeps busy once it is opened: its file,
    // written before the service opens it, holds a rule of two billion
    // seconds from year 1, whose end the service works out as it loads the
    // calendar. Its UID once `reader` lists it; empty if it never does.
    std::string stalledCalendar(EvolutionCalendarSource& reader) {
        const std::string stalled = service.createCalendar("Stalled");
        const std::filesystem::path file =
            service.home() / ".local/share/evolution/calendar" / stalled / "calendar.ics";
        std::filesystem::create_directories(file.parent_path());
        test::writeFile(file, calendarText({"UID:busy\nDTSTART:00010101T000000Z\nDURATION:PT1S\nSUMMARY:busy\n"
                                            "RRULE:FREQ=SECONDLY;COUNT=2000000000;BYMONTH=2;BYMONTHDAY=29\n"}));
        // The source's registry hears of a new calendar on its own thread.
        const bool listed = test::eventually([&] {
            const std::vector<CalendarSelection> known = reader.calendars();
            return std::any_of(known.begin(), known.end(),
                               [&](const CalendarSelection& calendar) { return calendar.id == stalled; });
        });
        return listed ? stalled : std::string();
    }

    const Date windowStart = at("2025-03-09T00:00:00Z");
    const Date windowEnd = at("2025-03-26T00:00:00Z");
    test::PrivateCalendarService service;
    // Now is the window's start, unless a case says otherwise: the places
    // of occurrences counted from now are then their places in the series.
    EvolutionCalendarSource source{{.now = [this] { return windowStart; }}};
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
    disable(hidden);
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

// Series that repeat far more often than any meeting keep their earliest
// occurrences in the window, up to the bound; one within it keeps them
// all. Columns: the series' rule, its DTSTART, the first and the last
// occurrence kept, how many. The window is 9–26 March.
TEST_F(EvolutionCalendarSourceTest, ASeriesKeepsItsEarliestOccurrencesUpToTheBound) {
    constexpr auto bound = EvolutionCalendarSource::maximumOccurrencesPerSeries;
    struct Case {
        const char* name;
        const char* rule;
        const char* start;
        const char* first;
        const char* last;
        std::size_t count;
    };
    const Case cases[] = {
        // Three days of seconds before the window: followed there by a jump.
        {"every-second", "FREQ=SECONDLY", "20250306T000000Z", "2025-03-09T00:00:00Z", "2025-03-09T00:08:19Z", bound},
        // A COUNT cannot be jumped over: stepped from its start.
        {"every-minute", "FREQ=MINUTELY;COUNT=100000", "20250301T000000Z", "2025-03-09T00:00:00Z",
         "2025-03-09T08:19:00Z", bound},
        {"every-hour", "FREQ=HOURLY", "20250310T000000Z", "2025-03-10T00:00:00Z", "2025-03-25T23:00:00Z", 384},
        {"ended", "FREQ=SECONDLY;UNTIL=20250308T000000Z", "20250301T000000Z", nullptr, nullptr, 0},
    };
    const std::string work = service.createCalendar("Work");
    std::vector<std::string> events;
    for (const Case& row : cases) {
        const std::string start = row.start;
        events.push_back("UID:" + std::string(row.name) + "\nDTSTART:" + start + "\nDURATION:PT1S\nSUMMARY:" +
                         row.name + "\nRRULE:" + row.rule + "\n");
    }
    events.push_back(timed("plain", "20250312T090000Z", "20250312T093000Z"));
    service.addEvents(work, calendarText(events));

    const std::vector<CalendarEvent> listed = source.events(windowStart, windowEnd, {work});
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<const CalendarEvent*> series;
        for (const CalendarEvent& event : listed) {
            if (event.title == row.name) {
                series.push_back(&event);
            }
        }
        ASSERT_EQ(series.size(), row.count);
        if (row.count == 0) {
            continue;
        }
        EXPECT_EQ(series.front()->start, at(row.first));
        EXPECT_EQ(series.back()->start, at(row.last));
        EXPECT_EQ(series.back()->end.secondsSince1970, series.back()->start.secondsSince1970 + 1);
        EXPECT_TRUE(std::is_sorted(series.begin(), series.end(),
                                   [](const CalendarEvent* a, const CalendarEvent* b) { return a->start < b->start; }));
        std::string recurrence = row.first; // the first start as iCalendar writes it
        std::erase_if(recurrence, [](char c) { return c == '-' || c == ':'; });
        EXPECT_EQ(series.front()->id, std::string(row.name) + "/" + recurrence);
    }
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const CalendarEvent& event) { return event.id == "plain"; }),
              1);
}

// Many busy series together keep at most the bound of all series: each
// series its first occurrences before any its later ones, the earlier
// series first at the same place, so a series of few occurrences keeps
// them all. The bound holds across calendars, which are listed one after
// the other, each with its events without recurrences first. The
// occurrences of a series share its attendees; a detached occurrence takes
// its place in the series; an event without recurrences is not counted.
// Eleven series of every second from 00:00:00, 00:00:01 … 00:00:10 on 9
// March (500 each; 0–5 in one calendar, 6–10 in another) and one of every
// hour (384) make 5,884: the hourly keeps its 384, every secondly one 419,
// and the seven that start first one more.
TEST_F(EvolutionCalendarSourceTest, AllSeriesTogetherKeepUpToTheirBound) {
    constexpr auto bound = EvolutionCalendarSource::maximumSeriesOccurrences;
    const std::string work = service.createCalendar("Work");
    const std::string home = service.createCalendar("Home");
    std::vector<std::string> workEvents;
    std::vector<std::string> homeEvents;
    for (int series = 0; series < 11; ++series) {
        const std::string second = (series < 10 ? "0" : "") + std::to_string(series);
        (series < 6 ? workEvents : homeEvents)
            .push_back("UID:secondly-" + std::to_string(series) + "\nDTSTART:20250309T0000" + second +
                       "Z\nDURATION:PT1S\nSUMMARY:secondly\nRRULE:FREQ=SECONDLY\n"
                       "ORGANIZER;CN=Ann Lee:mailto:ann@example.com\n"
                       "ATTENDEE;CN=Jane Doe;PARTSTAT=ACCEPTED:mailto:jane@example.com\n"
                       "ATTENDEE;CN=Raj Patel;PARTSTAT=NEEDS-ACTION:mailto:raj@example.com\n");
    }
    // The first occurrence of one series, renamed.
    workEvents.push_back("UID:secondly-3\nRECURRENCE-ID:20250309T000003Z\nDTSTART:20250309T000003Z\n"
                         "DURATION:PT1S\nSUMMARY:renamed\n");
    workEvents.push_back(timed("plain", "20250312T090000Z", "20250312T093000Z", "SUMMARY:plain\n"));
    homeEvents.push_back("UID:hourly\nDTSTART:20250310T000000Z\nDURATION:PT1S\nSUMMARY:hourly\nRRULE:FREQ=HOURLY\n");
    homeEvents.push_back(timed("home-plain", "20250312T090000Z", "20250312T093000Z", "SUMMARY:plain\n"));
    service.addEvents(work, calendarText(workEvents));
    service.addEvents(home, calendarText(homeEvents));

    const std::vector<CalendarEvent> listed = source.events(windowStart, windowEnd, {work, home});
    std::map<std::string, std::vector<const CalendarEvent*>> bySeries;
    for (const CalendarEvent& event : listed) {
        bySeries[event.id.substr(0, event.id.find('/'))].push_back(&event);
    }
    EXPECT_EQ(listed.size(), bound + 2);
    ASSERT_EQ(bySeries["plain"].size(), 1u);
    ASSERT_EQ(bySeries["home-plain"].size(), 1u);
    EXPECT_EQ(bySeries["hourly"].size(), 384u);
    for (int series = 0; series < 11; ++series) {
        SCOPED_TRACE(series);
        const std::vector<const CalendarEvent*>& kept = bySeries["secondly-" + std::to_string(series)];
        ASSERT_EQ(kept.size(), series < 7 ? 420u : 419u);
        // Its earliest occurrences, one a second.
        EXPECT_EQ(kept.front()->start, Date{windowStart.secondsSince1970 + series});
        EXPECT_EQ(kept.back()->start, Date{kept.front()->start.secondsSince1970 + double(kept.size() - 1)});
        EXPECT_EQ(kept.front()->title, series == 3 ? "renamed" : "secondly");
        const CalendarEvent* model = kept[1];
        ASSERT_EQ(model->attendees.size(), 2u);
        EXPECT_EQ(model->attendees[1].email, "raj@example.com");
        EXPECT_TRUE(model->organizer);
        EXPECT_TRUE(std::all_of(kept.begin() + 1, kept.end(), [&](const CalendarEvent* event) {
            return event->attendees.sharesListWith(model->attendees);
        })) << "one list of people per series";
    }
    // Calendar by calendar in the service's order, each with its events
    // without recurrences first.
    ASSERT_FALSE(listed.empty());
    const std::string first = listed.front().calendarID;
    const auto second = std::find_if(listed.begin(), listed.end(),
                                     [&](const CalendarEvent& event) { return event.calendarID != first; });
    ASSERT_NE(second, listed.end());
    EXPECT_EQ(listed.front().title, "plain");
    EXPECT_EQ(second->title, "plain");
    EXPECT_TRUE(std::all_of(second, listed.end(), [&](const CalendarEvent& event) {
        return event.calendarID == second->calendarID;
    })) << "the calendars' events are interleaved";
}

// A crowded calendar: 500 hourly series of half an hour with three
// invitees, each from its own minute of the hour since before the window,
// 20 daily ones and an event without recurrences. All series together
// keep the bound, placed from now (mid-window): every series keeps its
// next occurrence (the first at or after now), and then the ones nearest
// to now, by distance either way, so that the earliest occurrences of the
// window, days before now, are not what is kept.
TEST_F(EvolutionCalendarSourceTest, ManySeriesKeepTheirOccurrencesNearestToNow) {
    constexpr auto bound = EvolutionCalendarSource::maximumSeriesOccurrences;
    const Date now = at("2025-03-12T10:30:00Z");
    EvolutionCalendarSource placed({.now = [now] { return now; }});
    const std::string people = "ORGANIZER;CN=Ann Lee:mailto:ann@example.com\n"
                               "ATTENDEE;CN=Jane Doe:mailto:jane@example.com\n"
                               "ATTENDEE;CN=Raj Patel:mailto:raj@example.com\n"
                               "ATTENDEE;CN=Li Wei:mailto:li@example.com\n";
    std::vector<std::string> events;
    std::map<std::string, std::pair<Date, double>> series; // UID → first start, period
    for (int index = 0; index < 500; ++index) {
        const int minute = index % 60;
        const std::string uid = "hourly-" + std::to_string(index);
        const std::string start = "20250306T00" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + "00Z";
        events.push_back("UID:" + uid + "\nDTSTART:" + start + "\nDURATION:PT30M\nSUMMARY:" + uid +
                         "\nRRULE:FREQ=HOURLY\n" + people);
        series[uid] = {Date{at("2025-03-06T00:00:00Z").secondsSince1970 + minute * 60.0}, 3'600};
    }
    for (int index = 0; index < 20; ++index) {
        const std::string uid = "daily-" + std::to_string(index);
        const std::string hour = (index + 4 < 10 ? "0" : "") + std::to_string(index + 4);
        events.push_back("UID:" + uid + "\nDTSTART:20250301T" + hour + "0000Z\nDURATION:PT30M\nSUMMARY:" + uid +
                         "\nRRULE:FREQ=DAILY\n" + people);
        series[uid] = {Date{at("2025-03-01T00:00:00Z").secondsSince1970 + (index + 4) * 3'600.0}, 86'400};
    }
    events.push_back(timed("plain", "20250312T153000Z", "20250312T160000Z", "SUMMARY:plain\n" + people));
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText(events));

    const std::vector<CalendarEvent> listed = placed.events(windowStart, windowEnd, {work});
    EXPECT_EQ(listed.size(), bound + 1);
    std::map<std::string, std::set<double>> kept;
    for (const CalendarEvent& event : listed) {
        kept[event.id.substr(0, event.id.find('/'))].insert(event.start.secondsSince1970);
    }
    EXPECT_EQ(kept["plain"].size(), 1u);
    for (const auto& [uid, timing] : series) {
        SCOPED_TRACE(uid);
        const auto& [first, period] = timing;
        // The series' next start from now.
        const double next =
            first.secondsSince1970 + std::ceil((now.secondsSince1970 - first.secondsSince1970) / period) * period;
        const std::set<double>& starts = kept[uid];
        ASSERT_FALSE(starts.empty());
        EXPECT_TRUE(starts.count(next)) << "the next occurrence is not kept";
        EXPECT_GE(starts.size(), bound / series.size()) << "the bound is not shared evenly";
        EXPECT_EQ(starts.size(), static_cast<std::size_t>((*starts.rbegin() - *starts.begin()) / period) + 1)
            << "the kept occurrences are not one run of the series";
        // No occurrence left out lies nearer to now than a kept one (the
        // next one is kept however far it is).
        double farthest = 0;
        for (const double start : starts) {
            if (start != next) {
                farthest = std::max(farthest, std::abs(start - now.secondsSince1970));
            }
        }
        if (*starts.begin() - period + 1800 > windowStart.secondsSince1970) { // the one before is in the window
            EXPECT_GE(now.secondsSince1970 - (*starts.begin() - period), farthest)
                << "an earlier one nearer to now left out";
        }
        EXPECT_GE(*starts.rbegin() + period - now.secondsSince1970, farthest) << "a later one nearer to now left out";
    }
}

// Rules whose parts can never meet: each repeat frequency with each
// combination of parts that names no time there is, all in one calendar
// beside events that do occur. None of them is followed (one that was
// would keep the source's thread busy for good), the others are listed,
// and the note names the invitations left out. The series start before the
// window, so that only their rules could bring them into it.
TEST_F(EvolutionCalendarSourceTest, RulesThatNeverOccurAreLeftOutAndNamed) {
    const char* frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY"};
    struct Parts {
        const char* name;
        const char* parts;
        bool daily; // means the same to a daily rule (BYYEARDAY means nothing there)
    };
    const Parts impossible[] = {
        {"thirtieth-of-february", "BYMONTH=2;BYMONTHDAY=30", true},
        {"thirtieth-from-the-end-of-february", "BYMONTH=2;BYMONTHDAY=-30", true},
        {"thirty-first-of-short-months", "BYMONTH=4,6,9,11;BYMONTHDAY=31", true},
        {"two-months-at-once", "BYMONTH=2;BYMONTHDAY=31,30;BYDAY=MO,TU,WE,TH,FR,SA,SU", true},
        {"day-366-in-january", "BYYEARDAY=366;BYMONTH=1", false},
        {"first-day-from-the-end-in-december", "BYYEARDAY=-366;BYMONTH=12", false},
        {"new-year-in-february", "BYYEARDAY=1;BYMONTHDAY=29;BYMONTH=2", false},
        {"second-of-one", "BYSETPOS=2;BYMONTH=3", true},
        {"day-365-on-a-thirtieth-from-the-end", "BYMONTH=6,12;BYMONTHDAY=-30,-30;BYYEARDAY=-366,365;BYDAY=SU", false},
    };
    std::vector<std::string> events;
    std::set<std::string> leftOut;
    for (const char* frequency : frequencies) {
        for (const Parts& row : impossible) {
            const bool daily = std::string(frequency) == "DAILY";
            if (daily && !row.daily) {
                continue;
            }
            const std::string name = std::string(frequency) + "-" + row.name;
            leftOut.insert(name);
            events.push_back("UID:" + name + "\nDTSTART:20250301T090000Z\nDURATION:PT1S\nSUMMARY:" + name +
                             "\nRRULE:FREQ=" + frequency + ";" + row.parts + "\n");
        }
    }
    // Rare times that do occur, looked for the same way: 12 March at
    // 09:00 (each second of its minute, and the minute), the last day of
    // March in the afternoon, one second of each minute set apart; a
    // daily rule on the twentieth day from the end of the month.
    events.push_back("UID:rare-seconds\nDTSTART:20250301T000000Z\nDURATION:PT1S\nSUMMARY:rare-seconds\n"
                     "RRULE:FREQ=SECONDLY;BYMONTH=3;BYMONTHDAY=12;BYHOUR=9;BYMINUTE=0\n");
    events.push_back("UID:rare-minutes\nDTSTART:20250301T000000Z\nDURATION:PT1S\nSUMMARY:rare-minutes\n"
                     "RRULE:FREQ=MINUTELY;BYMONTHDAY=-20;BYHOUR=9;BYMINUTE=0,30\n");
    events.push_back("UID:rare-hours\nDTSTART:20250301T000000Z\nDURATION:PT1S\nSUMMARY:rare-hours\n"
                     "RRULE:FREQ=HOURLY;BYYEARDAY=-295;BYHOUR=13,14;BYMINUTE=15;BYSECOND=0,30;BYSETPOS=-1\n");
    events.push_back("UID:rare-days\nDTSTART:20250301T090000Z\nDURATION:PT1S\nSUMMARY:rare-days\n"
                     "RRULE:FREQ=DAILY;BYMONTHDAY=-20;BYMINUTE=0,30,30;BYSECOND=0,0\n");
    events.push_back(timed("plain", "20250312T090000Z", "20250312T093000Z", "SUMMARY:plain\n"));
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText(events));

    const std::vector<CalendarEvent> listed = source.events(windowStart, windowEnd, {work});
    std::map<std::string, std::vector<Date>> starts;
    for (const CalendarEvent& event : listed) {
        starts[event.title].push_back(event.start);
    }
    for (const std::string& name : leftOut) {
        EXPECT_FALSE(starts.count(name)) << name;
    }
    EXPECT_EQ(starts["plain"], std::vector<Date>{at("2025-03-12T09:00:00Z")});
    ASSERT_EQ(starts["rare-seconds"].size(), 60u);
    EXPECT_EQ(starts["rare-seconds"].front(), at("2025-03-12T09:00:00Z"));
    EXPECT_EQ(starts["rare-seconds"].back(), at("2025-03-12T09:00:59Z"));
    // 20 from the end of March is the 12th.
    EXPECT_EQ(starts["rare-minutes"], (std::vector<Date>{at("2025-03-12T09:00:00Z"), at("2025-03-12T09:30:00Z")}));
    // A daily rule's day from the end of the month, its values repeated.
    EXPECT_EQ(starts["rare-days"], (std::vector<Date>{at("2025-03-12T09:00:00Z"), at("2025-03-12T09:30:00Z")}));
    // Day -295 of 2025 is 12 March; of each hour the later second set.
    EXPECT_EQ(starts["rare-hours"], (std::vector<Date>{at("2025-03-12T13:15:30Z"), at("2025-03-12T14:15:30Z")}));

    const std::optional<std::string> note = source.syncProblem();
    ASSERT_TRUE(note);
    EXPECT_NE(note->find("were left out: they name times that never occur."), std::string::npos)
        << *note;
    EXPECT_NE(note->find(" and " + std::to_string(leftOut.size() - 3) + " more"), std::string::npos) << *note;

    // One left out is named; a call that leaves nothing out has no note.
    const std::string home = service.createCalendar("Home");
    service.addEvents(home, calendarText({
                                "UID:february\nDTSTART:20250301T090000Z\nDURATION:PT30M\nSUMMARY:Stand-up\n"
                                "RRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\n",
                                timed("plain", "20250312T090000Z", "20250312T093000Z", "SUMMARY:plain\n"),
                            }));
    EXPECT_EQ(source.events(windowStart, windowEnd, {home}).size(), 1u);
    EXPECT_EQ(source.syncProblem(),
              "The repeat rule of the invitation \u201cStand-up\u201d was left out: it names times that never occur.");
    const std::string other = service.createCalendar("Other");
    service.addEvents(other, calendarText({timed("plain", "20250312T090000Z", "20250312T093000Z")}));
    EXPECT_EQ(source.events(windowStart, windowEnd, {other}).size(), 1u);
    EXPECT_FALSE(source.syncProblem());
}

// Rules of random parts, every frequency, most of them rare or never
// occurring, one calendar of them beside an event without recurrences: a
// refresh ends (ctest's timeout stands for the bound), lists the event and
// only occurrences within the window, and names what it left out. Fixed
// seed, so that a failure repeats.
TEST_F(EvolutionCalendarSourceTest, RulesOfRandomPartsAllEnd) {
    std::mt19937 random(20'250'301);
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(1, 100)(random) <= percent; };
    auto pick = [&](const std::vector<int>& pool, int most) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(1, most)(random);
        for (int index = 0; index < count; ++index) {
            const int value = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
            text += (index ? "," : "") + std::to_string(value);
        }
        return text;
    };
    const char* frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    const char* weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    std::vector<std::string> events;
    for (int index = 0; index < 210; ++index) {
        const std::string frequency = frequencies[index % 7];
        std::string rule = "FREQ=" + frequency;
        if (chance(60)) {
            rule += ";BYMONTH=" + pick({1, 2, 2, 2, 3, 4, 6, 9, 11, 12}, 2);
        }
        if (chance(60)) {
            rule += ";BYMONTHDAY=" + pick({1, 12, 28, 29, 30, 31, -1, -29, -30, -31}, 2);
        }
        if (chance(25) && frequency != "DAILY" && frequency != "WEEKLY" && frequency != "MONTHLY") {
            rule += ";BYYEARDAY=" + pick({1, 60, 71, 365, 366, -1, -366}, 2);
        }
        if (chance(40)) {
            const bool ordinal = (frequency == "MONTHLY" || frequency == "YEARLY") && chance(50);
            const int position = std::uniform_int_distribution<int>(-6, 6)(random);
            rule += ";BYDAY=" + (ordinal && position ? std::to_string(position) : std::string()) +
                    weekdays[std::uniform_int_distribution<int>(0, 6)(random)];
        }
        if (chance(15) && frequency == "YEARLY") {
            rule += ";BYWEEKNO=" + pick({1, 10, 53, -1}, 1);
        }
        if (chance(30)) {
            rule += ";BYHOUR=" + pick({0, 9, 23}, 2);
        }
        if (chance(20)) {
            rule += ";BYMINUTE=" + pick({0, 30, 59}, 2);
        }
        if (chance(20)) {
            rule += ";BYSECOND=" + pick({0, 1, 59}, 2);
        }
        if (chance(20)) {
            rule += ";BYSETPOS=" + pick({1, -1, 2, 6, 40, 400}, 1);
        }
        if (chance(15)) {
            rule += ";INTERVAL=" + pick({2, 7, 61}, 1);
        }
        if (chance(15)) {
            rule += ";COUNT=" + pick({1, 100, 100000}, 1);
        }
        const std::string uid = "random-" + std::to_string(index);
        // The calendar service works out where a COUNT rule ends as it
        // stores it, stepping through the rule itself, and for a rule with
        // rare days (or none) and COUNT=100000 keeps at it for longer than
        // the test may take. The end it records instead leaves the service
        // out of what is measured here; this source never reads it.
        events.push_back("UID:" + uid + "\nDTSTART:20250301T090000Z\nDURATION:PT1S\nSUMMARY:" + uid +
                         "\nRRULE;X-EVOLUTION-ENDDATE=20991231T000000Z:" + rule + "\n");
    }
    events.push_back(timed("plain", "20250312T090000Z", "20250312T093000Z", "SUMMARY:plain\n"));
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText(events));

    const std::vector<CalendarEvent> listed = source.events(windowStart, windowEnd, {work});
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const CalendarEvent& event) { return event.id == "plain"; }),
              1);
    for (const CalendarEvent& event : listed) {
        EXPECT_TRUE(event.start < windowEnd && event.end > windowStart) << event.id;
    }
    const std::optional<std::string> note = source.syncProblem();
    ASSERT_TRUE(note) << "the rules drawn include some that never occur";
    EXPECT_NE(note->find("never occur"), std::string::npos) << *note;
}

// The calendar service works out where a COUNT rule ends as it stores it,
// stepping through the rule itself; the end it records instead keeps that
// out of the tests. This source never reads it.
constexpr const char* recordedEnd = ";X-EVOLUTION-ENDDATE=20991231T000000Z";

// The invitation of twenty daily rules from the year 1 that one would
// send: each on 5, 8 and 11 March, July and October at one hour from 03:00
// to 22:00, at four seconds of its first minute; `counted`, each with a
// COUNT of a million. In the window only 11 March holds them: 80 times.
std::string farPastInvitation(const std::string& uid, bool counted) {
    std::string text = "UID:" + uid + "\nDTSTART:00010101T100000Z\nDURATION:PT1S\nSUMMARY:" + uid + "\n";
    for (int hour = 3; hour <= 22; ++hour) {
        text += std::string("RRULE") + (counted ? recordedEnd : "") +
                ":FREQ=DAILY;BYMONTH=10,3,7;BYSECOND=30,18,9,32;BYHOUR=" + std::to_string(hour) +
                ";BYMONTHDAY=5,8,11" + (counted ? ";COUNT=1000000" : "") + "\n";
    }
    return text;
}

// A series of one-second occurrences from `start` with the rule's `lines`.
std::string series(const std::string& uid, const char* start, const std::string& lines) {
    return "UID:" + uid + "\nDTSTART:" + start + "\nDURATION:PT1S\nSUMMARY:" + uid + "\n" + lines;
}

std::string leftOutNote(const std::string& title, bool neverOccurs) {
    return neverOccurs ? "The repeat rule of the invitation \u201c" + title +
                             "\u201d was left out: it names times that never occur."
                       : "The invitation \u201c" + title +
                             "\u201d was left out: its repeat rule could not be followed to these days.";
}

// Whole rules whose times libical gets wrong, or that it cannot follow to
// the window, each in a calendar of its own beside a meeting without
// recurrences: what the series lists in the window, and what the note says
// of it. A series left out lists nothing, not even its DTSTART; one whose
// rule never occurs is still its DTSTART.
// Columns: the name (also the UID and summary), the invitation, how many
// occurrences are listed, the first and the last, and how the note names
// it.
TEST_F(EvolutionCalendarSourceTest, EachRuleListsItsOwnTimesOrIsNamed) {
    enum class Named { not_,
                       neverOccurs,
                       notFollowed };
    struct Row {
        const char* name;
        std::string event;
        std::size_t count;
        const char* first;
        const char* last;
        Named named;
    };
    const std::string counted = std::string(recordedEnd) + ":";
    const Row rows[] = {
        // Followed from the window, not stepped through twenty centuries.
        {"far-past-rules", farPastInvitation("far-past-rules", false), 80, "2025-03-11T03:00:09Z",
         "2025-03-11T22:00:32Z", Named::not_},
        // With COUNT it must be stepped from its start: more steps than a
        // series may take.
        {"far-past-counted-rules", farPastInvitation("far-past-counted-rules", true), 0, nullptr, nullptr,
         Named::notFollowed},
        // BYSETPOS picks within each day and week, where libical lists all.
        {"first-of-each-day",
         series("first-of-each-day", "20250301T010000Z", "RRULE:FREQ=DAILY;BYHOUR=1,15,23;BYSETPOS=1\n"), 17,
         "2025-03-09T01:00:00Z", "2025-03-25T01:00:00Z", Named::not_},
        // COUNT counts the times picked: twelve days' last times.
        {"last-of-each-day-counted",
         series("last-of-each-day-counted", "20250301T010000Z",
                "RRULE" + counted + "FREQ=DAILY;BYHOUR=1,15,23;BYSETPOS=-1;COUNT=12\n"),
         4, "2025-03-09T23:00:00Z", "2025-03-12T23:00:00Z", Named::not_},
        // DTSTART's own day and week count whole: before it too.
        {"second-of-each-day-counted-from-noon",
         series("second-of-each-day-counted-from-noon", "20250312T120000Z",
                "RRULE" + counted + "FREQ=DAILY;BYHOUR=9,12,15;BYSETPOS=2;COUNT=2\n"),
         2, "2025-03-12T12:00:00Z", "2025-03-13T12:00:00Z", Named::not_},
        {"second-of-each-week-counted-from-a-tuesday",
         series("second-of-each-week-counted-from-a-tuesday", "20250311T090000Z",
                "RRULE" + counted + "FREQ=WEEKLY;BYDAY=MO,TU,WE;BYSETPOS=2;COUNT=3\n"),
         3, "2025-03-11T09:00:00Z", "2025-03-25T09:00:00Z", Named::not_},
        {"second-of-each-week",
         series("second-of-each-week", "20250303T090000Z", "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE;BYSETPOS=2\n"), 3,
         "2025-03-11T09:00:00Z", "2025-03-25T09:00:00Z", Named::not_},
        // Weeks from Sunday: the Sunday comes first in each.
        {"first-of-each-week-from-sunday",
         series("first-of-each-week-from-sunday", "20250302T090000Z",
                "RRULE:FREQ=WEEKLY;WKST=SU;BYDAY=SU,MO;BYSETPOS=1\n"),
         3, "2025-03-09T09:00:00Z", "2025-03-23T09:00:00Z", Named::not_},
        // The twentieth day from the end of March is the 12th.
        {"later-of-a-day-from-the-end",
         series("later-of-a-day-from-the-end", "20250301T090000Z",
                "RRULE:FREQ=DAILY;BYMONTHDAY=-20;BYHOUR=9,17;BYSETPOS=-1\n"),
         1, "2025-03-12T17:00:00Z", "2025-03-12T17:00:00Z", Named::not_},
        // Without its exclusion the series would list times it has not.
        {"exclusion-not-followed",
         series("exclusion-not-followed", "20250301T090000Z",
                "RRULE:FREQ=DAILY\nEXRULE:FREQ=DAILY;INTERVAL=2;BYMONTHDAY=-1\n"),
         0, nullptr, nullptr, Named::notFollowed},
        {"exclusion-that-never-occurs",
         series("exclusion-that-never-occurs", "20250301T090000Z",
                "RRULE:FREQ=DAILY\nEXRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\n"),
         17, "2025-03-09T09:00:00Z", "2025-03-25T09:00:00Z", Named::not_},
        // Intervals a day apart from 03:00 never begin at 03:30.
        {"whole-days-off-the-minute",
         series("whole-days-off-the-minute", "20250301T030000Z",
                "RRULE:FREQ=MINUTELY;INTERVAL=1440;BYMINUTE=30;BYHOUR=3\n"),
         0, nullptr, nullptr, Named::neverOccurs},
        {"whole-days-on-the-minute",
         series("whole-days-on-the-minute", "20250301T030000Z",
                "RRULE:FREQ=MINUTELY;INTERVAL=1440;BYMINUTE=0;BYHOUR=3\n"),
         17, "2025-03-09T03:00:00Z", "2025-03-25T03:00:00Z", Named::not_},
        {"ninety-minutes-at-half-past",
         series("ninety-minutes-at-half-past", "20250301T090000Z",
                "RRULE:FREQ=MINUTELY;INTERVAL=90;BYMINUTE=30;BYHOUR=10\n"),
         17, "2025-03-09T10:30:00Z", "2025-03-25T10:30:00Z", Named::not_},
        // Its rule adds no time, yet its DTSTART lies in the window: listed.
        {"never-from-within-the-window",
         series("never-from-within-the-window", "20250312T090000Z", "RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30\n"),
         1, "2025-03-12T09:00:00Z", "2025-03-12T09:00:00Z", Named::neverOccurs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        const std::string calendar = service.createCalendar(name);
        service.addEvents(calendar, calendarText({row.event, timed("plain", "20250312T090000Z", "20250312T093000Z",
                                                                   "SUMMARY:plain\n")}));

        const std::vector<CalendarEvent> listed = source.events(windowStart, windowEnd, {calendar});
        std::vector<Date> starts;
        std::size_t plain = 0;
        for (const CalendarEvent& event : listed) {
            if (event.title == name) {
                starts.push_back(event.start);
            }
            plain += event.id == "plain";
        }
        EXPECT_EQ(plain, 1u);
        EXPECT_EQ(starts.size(), row.count);
        if (row.count > 0 && starts.size() == row.count) {
            EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
            EXPECT_EQ(starts.front(), at(row.first));
            EXPECT_EQ(starts.back(), at(row.last));
        }
        const std::optional<std::string> note = source.syncProblem();
        if (row.named == Named::not_) {
            EXPECT_FALSE(note) << *note;
        } else {
            EXPECT_EQ(note, leftOutNote(name, row.named == Named::neverOccurs));
        }
    }
}

// One refresh of a calendar of five far-past invitations that are followed
// from the window, five that must be stepped from the year 1 (COUNT), a
// weekly meeting read after them all and a meeting without recurrences:
// the steps of the calendar's rules are bounded, and each series may take
// at most its share, so the first five list their times, the weekly
// meeting and the plain one are listed, and the five cut short are named
// and list nothing.
TEST_F(EvolutionCalendarSourceTest, ARefreshOfFarPastRulesListsTheOtherMeetingsAndNamesTheCutOnes) {
    std::vector<std::string> events;
    for (int index = 0; index < 5; ++index) {
        events.push_back(farPastInvitation("far-" + std::to_string(index), false));
        events.push_back(farPastInvitation("counted-" + std::to_string(index), true));
    }
    events.push_back(timed("weekly", "20250303T090000Z", "20250303T093000Z", "SUMMARY:weekly\nRRULE:FREQ=WEEKLY\n"));
    events.push_back(timed("plain", "20250312T090000Z", "20250312T093000Z", "SUMMARY:plain\n"));
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText(events));

    const std::vector<CalendarEvent> listed = source.events(windowStart, windowEnd, {work});
    std::map<std::string, std::vector<Date>> starts;
    for (const CalendarEvent& event : listed) {
        starts[event.title].push_back(event.start);
    }
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        const std::vector<Date>& far = starts["far-" + std::to_string(index)];
        ASSERT_EQ(far.size(), 80u);
        EXPECT_EQ(far.front(), at("2025-03-11T03:00:09Z"));
        EXPECT_FALSE(starts.count("counted-" + std::to_string(index)));
    }
    EXPECT_EQ(starts["weekly"], (std::vector<Date>{at("2025-03-10T09:00:00Z"), at("2025-03-17T09:00:00Z"),
                                                   at("2025-03-24T09:00:00Z")}));
    EXPECT_EQ(starts["plain"], std::vector<Date>{at("2025-03-12T09:00:00Z")});
    EXPECT_EQ(source.syncProblem(), "The invitations \u201ccounted-0\u201d, \u201ccounted-1\u201d, "
                                    "\u201ccounted-2\u201d and 2 more were left out: their repeat rules could not "
                                    "be followed to these days.");
}

// Invitations anyone can send, each of about 300 bytes: daily at 10:00
// from 1900 until 2064, which a rule with COUNT must step through from its
// start (46,000 steps each by January 2027, where the window is), read
// before or among the user's own weekly and daily meetings, in the same
// calendar or in another. The refresh
// lists every own series whole, whatever the invitations cost; those it
// leaves out are invitations only, and the note names them as such.
// Columns: the name, how many invitations, whether their UIDs are random
// (else they sort before the user's), whether they are in a calendar of
// their own.
TEST_F(EvolutionCalendarSourceTest, InvitationsOfCostlyRulesNeverCutTheUsersOwnSeries) {
    struct Row {
        const char* name;
        int invitations;
        bool randomUIDs;
        bool apart;
    };
    const Row rows[] = {
        {"thirteen-read-first", 13, false, false},
        {"twenty-of-random-uids", 20, true, false},
        {"thirteen-in-another-calendar", 13, false, true},
        {"twenty-in-another-calendar", 20, true, true},
    };
    std::mt19937 random(20'250'309);
    const Date from = at("2027-01-04T00:00:00Z");
    const Date until = at("2027-01-21T00:00:00Z");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> invitations;
        std::set<std::string> invited;
        for (int index = 0; index < row.invitations; ++index) {
            std::string uid = "0-invitation-" + std::to_string(100 + index);
            if (row.randomUIDs) {
                uid = std::to_string(random()) + "@example.net";
            }
            const std::string summary = "Invitation " + std::to_string(index);
            invited.insert(summary);
            invitations.push_back(timed(uid, "19000101T100000Z", "19000101T103000Z",
                                        "SUMMARY:" + summary + "\nRRULE:FREQ=DAILY;COUNT=60000\n"
                                                               "ORGANIZER:mailto:someone@example.net\n"));
        }
        const std::vector<std::string> own{
            timed("weekly-team-sync", "20260105T090000Z", "20260105T093000Z",
                  "SUMMARY:Weekly team sync\nRRULE:FREQ=WEEKLY\n"),
            timed("daily-stand-up", "20260105T093000Z", "20260105T094500Z",
                  "SUMMARY:Daily stand-up\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\n"),
        };
        const std::string work = service.createCalendar(std::string("Work ") + row.name);
        const std::string invitationsCalendar =
            row.apart ? service.createCalendar(std::string("Invited ") + row.name) : work;
        std::vector<std::string> workEvents = own;
        if (!row.apart) {
            workEvents.insert(workEvents.begin(), invitations.begin(), invitations.end());
        } else {
            service.addEvents(invitationsCalendar, calendarText(invitations));
        }
        service.addEvents(work, calendarText(workEvents));

        const std::vector<CalendarEvent> listed = source.events(from, until, {invitationsCalendar, work});
        std::map<std::string, std::vector<Date>> starts;
        for (const CalendarEvent& event : listed) {
            starts[event.title].push_back(event.start);
        }
        EXPECT_EQ(starts["Weekly team sync"], (std::vector<Date>{at("2027-01-04T09:00:00Z"), at("2027-01-11T09:00:00Z"),
                                                                 at("2027-01-18T09:00:00Z")}));
        ASSERT_EQ(starts["Daily stand-up"].size(), 13u);
        EXPECT_EQ(starts["Daily stand-up"].front(), at("2027-01-04T09:30:00Z"));
        EXPECT_EQ(starts["Daily stand-up"].back(), at("2027-01-20T09:30:00Z"));
        std::size_t leftOut = 0;
        for (const std::string& summary : invited) {
            const auto found = starts.find(summary);
            leftOut += found == starts.end();
            if (found != starts.end()) {
                EXPECT_EQ(found->second.size(), 17u) << summary << " is listed, but not whole";
            }
        }
        const std::optional<std::string> note = source.syncProblem();
        EXPECT_EQ(leftOut > 0, row.invitations > 13) << "the calendar's shared steps hold thirteen";
        EXPECT_EQ(note.has_value(), leftOut > 0);
        if (note) {
            EXPECT_NE(note->find("could not be followed to these days."), std::string::npos) << *note;
            EXPECT_EQ(note->find("Weekly team sync"), std::string::npos) << *note;
            EXPECT_EQ(note->find("Daily stand-up"), std::string::npos) << *note;
            EXPECT_NE(note->find("\u201cInvitation "), std::string::npos) << *note;
        }
    }
}

// The processes of the calendar service on this test's bus: the factory
// that owns the calendars' bus name and the processes it started.
std::vector<pid_t> calendarServiceProcesses() {
    const pid_t factory = test::busNameOwner(test::PrivateCalendarService::calendarBusName);
    if (factory <= 0) {
        return {};
    }
    std::vector<pid_t> found{factory};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // "pid (comm) state ppid …"; the command may hold spaces.
        std::ifstream file(entry.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1 && parent == factory) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// Whether the process has ended (reaped or not).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    return !stat || text.find(") Z") != std::string::npos;
}

// The calendar service ends (a crash, or an update that restarts it) while
// the source holds its calendar open and watched, and a meeting is added
// once it is back: the next refresh reads the calendar again, lists the
// meeting and has no note, and the source tells its observer that the
// calendar's service went away.
TEST_F(EvolutionCalendarSourceTest, ACalendarIsReadAgainAfterTheServiceRestarts) {
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({timed("before", "20250312T090000Z", "20250312T093000Z")}));
    source.observeChanges([] {});
    ASSERT_EQ(source.events(windowStart, windowEnd, {work}).size(), 1u); // connected and watching
    auto changed = std::make_shared<test::Gate>();
    source.observeChanges([changed] { changed->open(); });

    const std::vector<pid_t> processes = calendarServiceProcesses();
    ASSERT_FALSE(processes.empty());
    for (const pid_t pid : processes) {
        ::kill(pid, SIGKILL);
    }
    ASSERT_TRUE(test::eventually([&] { return std::all_of(processes.begin(), processes.end(), ended); }))
        << "the calendar service did not end";
    // Adding starts the service anew.
    service.addEvents(work, calendarText({timed("meanwhile", "20250313T090000Z", "20250313T093000Z")}));
    EXPECT_TRUE(changed->wait()) << "the observer was not told";

    const auto events = byID(source.events(windowStart, windowEnd, {work}));
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(events.count("meanwhile"));
    EXPECT_FALSE(source.syncProblem()) << *source.syncProblem();
    // Watched again: a change after the restart is told too.
    auto changedAgain = std::make_shared<test::Gate>();
    source.observeChanges([changedAgain] { changedAgain->open(); });
    service.addEvents(work, calendarText({timed("later", "20250314T090000Z", "20250314T093000Z")}));
    EXPECT_TRUE(changedAgain->wait()) << "the calendar is not watched again";
}

// A meeting added while a first refresh of a large calendar runs: either
// that refresh lists it or the observer is told of it. The refresh is
// mostly the work after the service's answer (reading and expanding its
// series), so additions spread over a refresh's length land after the
// answer; a watch begun only once that work was done missed them, and the
// meeting stayed unlisted until the calendar's next change.
TEST_F(EvolutionCalendarSourceTest, AMeetingAddedDuringAFirstRefreshIsListedOrTold) {
    const std::string work = service.createCalendar("Work");
    std::vector<std::string> many;
    for (int series = 0; series < 1500; ++series) {
        many.push_back("UID:daily-" + std::to_string(series) +
                       "\nDTSTART:20250301T090000Z\nDURATION:PT30M\nSUMMARY:Daily\nRRULE:FREQ=DAILY\n"
                       "ORGANIZER;CN=Ann Lee:mailto:ann@example.com\n"
                       "ATTENDEE;CN=Jane Doe;PARTSTAT=ACCEPTED:mailto:jane@example.com\n");
    }
    service.addEvents(work, calendarText(many));
    const auto firstRefresh = [&] {
        const auto started = std::chrono::steady_clock::now();
        EvolutionCalendarSource fresh{{.now = [this] { return windowStart; }}};
        fresh.events(windowStart, windowEnd, {work});
        return std::chrono::steady_clock::now() - started;
    };
    const auto length = firstRefresh();

    int told = 0;
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE(step);
        const std::string uid = "added-" + std::to_string(step);
        auto changed = std::make_shared<test::Gate>();
        EvolutionCalendarSource watching{{.now = [this] { return windowStart; }}};
        watching.observeChanges([changed] { changed->open(); });
        auto refresh = std::async(std::launch::async, [&] { return watching.events(windowStart, windowEnd, {work}); });
        std::this_thread::sleep_for(length * step / 9);
        service.addEvents(work, calendarText({timed(uid, "20250312T090000Z", "20250312T093000Z")}));
        const auto listed = byID(refresh.get());
        if (!listed.count(uid)) {
            ++told;
            EXPECT_TRUE(changed->wait()) << "added after the service's answer, and the observer was not told";
            EXPECT_TRUE(byID(watching.events(windowStart, windowEnd, {work})).count(uid));
        }
    }
    std::printf("of 8 meetings added during a first refresh of %lld ms, %d came after its answer\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(length).count()), told);
}

// The calendar service stops answering (held stopped) while the source
// holds its calendar open and watched, so that a refresh names the
// calendar as not answering; then the service answers again, either let
// go on or ended and started anew: the source tells its observer, and
// once a meeting is added a refresh lists the calendar again, the meeting
// among its events, without a note.
// Columns: the name, whether the service is ended while it is stopped.
TEST_F(EvolutionCalendarSourceTest, ACalendarThatDidNotAnswerIsListedOnceTheServiceIsBack) {
    struct Row {
        const char* name;
        bool restarted;
    };
    for (const Row row : {Row{"let-go-on", false}, Row{"ended-and-started-anew", true}}) {
        SCOPED_TRACE(row.name);
        EvolutionCalendarSource bounded(
            {.now = [this] { return windowStart; }, .answerBound = std::chrono::seconds(3)});
        bounded.observeChanges([] {});
        const std::string work = service.createCalendar(std::string("Work ") + row.name);
        service.addEvents(work, calendarText({timed("before", "20250312T090000Z", "20250312T093000Z")}));
        ASSERT_EQ(bounded.events(windowStart, windowEnd, {work}).size(), 1u);
        auto answers = std::make_shared<test::Gate>();
        {
            const std::vector<pid_t> processes = calendarServiceProcesses();
            ASSERT_FALSE(processes.empty());
            std::vector<std::unique_ptr<test::StoppedProcess>> stopped;
            for (const pid_t pid : processes) {
                stopped.push_back(std::make_unique<test::StoppedProcess>(pid));
            }
            EXPECT_TRUE(bounded.events(windowStart, windowEnd, {work}).empty());
            EXPECT_EQ(bounded.syncProblem(), "The system calendar \u201cWork " + std::string(row.name) +
                                                 "\u201d does not answer.");
            bounded.observeChanges([answers] { answers->open(); });
            if (row.restarted) {
                for (const pid_t pid : processes) {
                    ::kill(pid, SIGKILL);
                }
                ASSERT_TRUE(test::eventually([&] { return std::all_of(processes.begin(), processes.end(), ended); }));
            }
        }
        EXPECT_TRUE(answers->wait()) << "the observer was not told that the calendar answers again";
        service.addEvents(work, calendarText({timed("meanwhile", "20250313T090000Z", "20250313T093000Z")}));
        const auto events = byID(bounded.events(windowStart, windowEnd, {work}));
        EXPECT_EQ(events.size(), 2u);
        EXPECT_TRUE(events.count("meanwhile"));
        EXPECT_FALSE(bounded.syncProblem()) << *bounded.syncProblem();
    }
}

// The calendar service holds a calendar back (held stopped) while the
// source connects to it for the first time, for longer than the source's
// bound: the refresh names the calendar as not answering, and so does the
// next. The connection goes on meanwhile: once the service answers, the
// source tells its observer, with nothing changed in the calendar, and a
// refresh lists its meeting without a note.
TEST_F(EvolutionCalendarSourceTest, ACalendarOpenedAfterTheBoundIsListedOnceItAnswers) {
    EvolutionCalendarSource bounded({.now = [this] { return windowStart; }, .answerBound = std::chrono::seconds(2)});
    auto answered = std::make_shared<test::Gate>();
    bounded.observeChanges([answered] { answered->open(); });
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({timed("stand-up", "20250312T090000Z", "20250312T091500Z",
                                                "SUMMARY:Stand-up\n")}));
    ASSERT_FALSE(answered->isOpen());
    {
        const pid_t calendarService = test::busNameOwner(test::PrivateCalendarService::calendarBusName);
        ASSERT_GT(calendarService, 0);
        const test::StoppedProcess stopped(calendarService);
        for (const char* call : {"first", "again"}) {
            SCOPED_TRACE(call);
            EXPECT_TRUE(bounded.events(windowStart, windowEnd, {work}).empty());
            EXPECT_EQ(bounded.syncProblem(), "The system calendar \u201cWork\u201d does not answer.");
        }
    }
    EXPECT_TRUE(answered->wait()) << "the observer was not told that the calendar answered";
    const std::vector<CalendarEvent> listed = bounded.events(windowStart, windowEnd, {work});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().title, "Stand-up");
    EXPECT_FALSE(bounded.syncProblem()) << *bounded.syncProblem();
}

// A refresh waits for a calendar the service keeps busy as it opens it
// (the bound far longer than the test may take); a refresh made meanwhile,
// and one after it, do not wait for that calendar: they list the other
// calendar and name the busy one.
TEST_F(EvolutionCalendarSourceTest, RefreshesAfterTheOneThatOpensABusyCalendarDoNotWaitForIt) {
    auto patient = std::make_shared<EvolutionCalendarSource>(
        EvolutionCalendarSource::Options{.now = [this] { return windowStart; }, .answerBound = std::chrono::hours(1)});
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({timed("plain", "20250312T090000Z", "20250312T093000Z")}));
    ASSERT_EQ(patient->events(windowStart, windowEnd, {work}).size(), 1u); // connected
    const std::string stalled = stalledCalendar(*patient);
    ASSERT_FALSE(stalled.empty());
    const auto refresh = [patient, work, stalled, this] {
        return patient->events(windowStart, windowEnd, {work, stalled});
    };
    std::array<std::future<std::vector<CalendarEvent>>, 2> refreshes;
    // Ends the refresh that waits before its future is let go, so that the
    // test's end does not wait too.
    const std::unique_ptr<EvolutionCalendarSource, void (*)(EvolutionCalendarSource*)> cancelAtEnd(
        patient.get(), [](EvolutionCalendarSource* waiting) { waiting->cancel(); });
    // Either may be the one that begins the opening and waits.
    for (auto& call : refreshes) {
        call = std::async(std::launch::async, refresh);
    }
    const auto ready = [](std::future<std::vector<CalendarEvent>>& call) {
        return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    ASSERT_TRUE(test::eventually([&] { return ready(refreshes[0]) || ready(refreshes[1]); }))
        << "each refresh waits for the busy calendar";
    const auto check = [&](std::vector<CalendarEvent> listed) {
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed.front().calendarID, work);
        EXPECT_EQ(patient->syncProblem(), "The system calendar \u201cStalled\u201d does not answer.");
    };
    {
        SCOPED_TRACE("meanwhile");
        check((ready(refreshes[0]) ? refreshes[0] : refreshes[1]).get());
    }
    {
        SCOPED_TRACE("after");
        auto after = std::async(std::launch::async, refresh);
        ASSERT_EQ(after.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "a later refresh waits for the busy calendar";
        check(after.get());
    }
}

// What a series leaves out and adds: an EXDATE, an RDATE, an occurrence
// moved out of the window (gone from it) and one moved within it.
TEST_F(EvolutionCalendarSourceTest, ASeriesKeepsItsExceptionsAndExtraDates) {
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({
                                timed("daily", "20250310T090000Z", "20250310T093000Z",
                                      "SUMMARY:Daily\nRRULE:FREQ=DAILY;COUNT=6\nEXDATE:20250311T090000Z\n"
                                      "RDATE:20250320T150000Z\n"),
                                "UID:daily\nRECURRENCE-ID:20250312T090000Z\nDTSTART:20250401T090000Z\n"
                                "DTEND:20250401T093000Z\nSUMMARY:Daily (moved away)\n",
                                "UID:daily\nRECURRENCE-ID:20250313T090000Z\nDTSTART:20250313T110000Z\n"
                                "DTEND:20250313T113000Z\nSUMMARY:Daily (moved)\n",
                            }));
    const auto events = byID(source.events(windowStart, windowEnd, {work}));
    std::vector<std::string> ids;
    for (const auto& [id, event] : events) {
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"daily/20250310T090000Z", "daily/20250313T090000Z",
                                             "daily/20250314T090000Z", "daily/20250315T090000Z",
                                             "daily/20250320T150000Z"}));
    EXPECT_EQ(events.at("daily/20250313T090000Z").start, at("2025-03-13T11:00:00Z"));
    EXPECT_EQ(events.at("daily/20250313T090000Z").title, "Daily (moved)");
    EXPECT_EQ(events.at("daily/20250320T150000Z").end, at("2025-03-20T15:30:00Z"));
    EXPECT_EQ(events.at("daily/20250315T090000Z").title, "Daily");
}

// A calendar service that takes calls and never answers them (stopped):
// a call waiting for it ends as soon as the source is cancelled, later
// calls fail at once, and the source, which watches the calendar, ends
// without waiting for the service.
TEST_F(EvolutionCalendarSourceTest, ACallTheServiceNeverAnswersEndsWhenCancelled) {
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({timed("plain", "20250312T090000Z", "20250312T093000Z")}));
    auto waiting = std::make_unique<EvolutionCalendarSource>();
    waiting->observeChanges([] {});
    ASSERT_EQ(waiting->events(windowStart, windowEnd, {work}).size(), 1u); // connected and watching
    const pid_t calendarService = test::busNameOwner(test::PrivateCalendarService::calendarBusName);
    ASSERT_GT(calendarService, 0);
    test::StoppedProcess stopped(calendarService);

    auto call = std::async(std::launch::async, [&] { return waiting->events(windowStart, windowEnd, {work}); });
    // Not a measure of anything: the call cannot end before the
    // cancellation, and this lets it reach the service first.
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "the service answered";
    waiting->cancel();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_THROW(call.get(), CancellationError);
    EXPECT_THROW(waiting->calendars(), CancellationError);
    EXPECT_THROW(waiting->authorizationState(), CancellationError);

    auto ended = std::async(std::launch::async, [&] { waiting.reset(); });
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// A calendar the service keeps busy: its file, written before the service
// opens it, holds a rule of two billion seconds from year 1, whose end the
// service works out as it loads the calendar. Each call that reads it
// stops waiting after the source's bound: that calendar is named in the
// note and the other calendar is listed, watched or not, call after call.
TEST_F(EvolutionCalendarSourceTest, ACalendarTheServiceDoesNotAnswerIsNamedWhileTheOthersAreListed) {
    EvolutionCalendarSource bounded({.now = [this] { return windowStart; }, .answerBound = std::chrono::seconds(5)});
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({timed("plain", "20250312T090000Z", "20250312T093000Z")}));
    ASSERT_EQ(bounded.events(windowStart, windowEnd, {work}).size(), 1u); // connected
    EXPECT_FALSE(bounded.syncProblem());

    const std::string stalled = stalledCalendar(bounded);
    ASSERT_FALSE(stalled.empty());
    // Watched from now on: a watch made sooner could have opened the
    // calendar before its file was written.
    bounded.observeChanges([] {});
    for (const char* call : {"first", "again"}) {
        SCOPED_TRACE(call);
        const std::vector<CalendarEvent> listed = bounded.events(windowStart, windowEnd, {work, stalled});
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed.front().calendarID, work);
        EXPECT_EQ(bounded.syncProblem(), "The system calendar \u201cStalled\u201d does not answer.");
    }
    const std::vector<CalendarSelection> calendars = bounded.calendars();
    EXPECT_TRUE(std::any_of(calendars.begin(), calendars.end(),
                            [&](const CalendarSelection& calendar) { return calendar.id == stalled; }))
        << "a calendar that does not answer is still one of the calendars";
}

// Listing the calendars, which a refresh does before it reads their
// events, never waits for a calendar's service: with a calendar the service
// keeps busy (and a bound far longer than the test may take) the list
// comes at once, watched or not, and a refresh waits for that calendar
// only while it reads it.
TEST_F(EvolutionCalendarSourceTest, ListingTheCalendarsDoesNotWaitForOneThatDoesNotAnswer) {
    auto patient = std::make_shared<EvolutionCalendarSource>(
        EvolutionCalendarSource::Options{.now = [this] { return windowStart; }, .answerBound = std::chrono::hours(1)});
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({timed("plain", "20250312T090000Z", "20250312T093000Z")}));
    ASSERT_EQ(patient->events(windowStart, windowEnd, {work}).size(), 1u);
    const std::string stalled = stalledCalendar(*patient);
    ASSERT_FALSE(stalled.empty());
    patient->observeChanges([] {});
    auto listing = std::async(std::launch::async, [patient] { return patient->calendars(); });
    // Ends a listing that waits, so that the test's end does not wait too.
    const std::unique_ptr<EvolutionCalendarSource, void (*)(EvolutionCalendarSource*)> cancelAtEnd(
        patient.get(), [](EvolutionCalendarSource* waiting) { waiting->cancel(); });
    ASSERT_EQ(listing.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "listing the calendars waits for the busy one";
    const std::vector<CalendarSelection> calendars = listing.get();
    EXPECT_TRUE(std::any_of(calendars.begin(), calendars.end(),
                            [&](const CalendarSelection& calendar) { return calendar.id == stalled; }));
}

TEST_F(EvolutionCalendarSourceTest, NoOrUnknownCalendarsGiveNoEvents) {
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendarText({timed("plain", "20250312T090000Z", "20250312T093000Z")}));
    EXPECT_TRUE(source.events(windowStart, windowEnd, {}).empty());
    EXPECT_TRUE(source.events(windowStart, windowEnd, {"no-such-calendar"}).empty());
    const std::string hidden = service.createCalendar("Hidden");
    service.addEvents(hidden, calendarText({timed("hidden", "20250312T090000Z", "20250312T093000Z")}));
    disable(hidden);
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
    source.events(windowStart, windowEnd, {work}); // and of this calendar's events, once read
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
