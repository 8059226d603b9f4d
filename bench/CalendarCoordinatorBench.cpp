// The calendar coordinator's hot paths and the system calendar's read of a
// refresh window.
//
// BM_MergeCollectedEvents: 20,000 collected events of five accounts (a
// tenth of them collected twice) merged to one per identity and sorted by
// start. Goal: under 20 ms.
// BM_EventsOverlappingARecording: the events of a one-hour recording among
// 5,000 current events. Goal: under 1 ms.
// BM_SystemCalendarWindow: `events(in:)` of a 17-day window from a local
// calendar of the desktop's calendar service on a private bus, holding a
// year of events (2,600 single ones and 40 weekly series). Goal: under
// 300 ms.
// BM_SystemCalendarCrowdedInvitees: the same read from a calendar of 2,000
// daily series that invite 1,000 people each (about 56 MB of iCalendar
// text), from a fresh source. Reports the peak resident set of this
// process and of the calendar service's processes, and their sizes after
// the read. Goal: this process's peak under 6 times the calendar's size,
// and the service's no higher than what it keeps of the calendar once it
// has read it (its own copy, which is not ours to change).
// BM_SystemCalendarFarPastRules: the same window of a calendar holding
// five invitations of twenty daily rules each from the year 1 (on three
// days of three months, four seconds of one hour a rule), five more whose
// rules have a COUNT of a million (stepped from the year 1 until the
// refresh's bound cuts them), a weekly meeting and a single one. Goal:
// under 2 s, since each calendar's shared steps bound its refresh.
// BM_SystemCalendarCostlyInvitations/N: a window of January 2027 of a
// calendar holding N invitations that are daily at 10:00 from 1900 with a COUNT of
// 60,000 (stepped from 1900: about 46,000 steps each), read before the
// user's weekly meeting and daily stand-up. Reports how many invitations
// are listed and how many are left out; both own series are always listed.
// Goal: under 2 s for 13 and for 20, since beyond its own few steps a
// series draws on the calendar's shared ones, which bound the refresh.
// BM_SystemCalendarBesideASilentCalendar: listing the calendars and then
// reading a healthy one and one that the calendar service keeps busy, with
// an answer bound of 5 s, from a fresh source that watches them. Goal:
// about one bound (5 s), not one for the listing and another for the read.

#include "support/ProcessFigures.h"

#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "tests/support/FileContents.h"
#include "tests/support/PrivateCalendarService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace mirvak::bench {
namespace {

constexpr double hour = 3600;
constexpr double day = 86'400;
constexpr double yearStart = 1'735'689'600; // 2025-01-01T00:00:00Z

std::vector<CalendarEvent> collectedEvents(std::size_t count, std::size_t accounts) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> start(yearStart, yearStart + 17 * day);
    std::vector<CalendarEvent> events;
    events.reserve(count);
    for (std::size_t index = 0; events.size() < count; ++index) {
        CalendarEvent event;
        event.id = "event-" + std::to_string(index);
        event.provider = CalendarProvider::google;
        event.calendarID = "calendar-" + std::to_string(index % accounts);
        event.title = "Meeting " + std::to_string(index);
        event.start = Date{start(random)};
        event.end = Date{event.start.secondsSince1970 + hour};
        event.attendees = {{"Ann", "ann@example.org", false}, {"Me", "me@example.org", true}};
        events.push_back(event);
        if (index % 10 == 0 && events.size() < count) {
            events.push_back(event); // held in a second account too
        }
    }
    return events;
}

void BM_MergeCollectedEvents(benchmark::State& state) {
    const std::vector<CalendarEvent> collected = collectedEvents(20'000, 5);
    std::size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CalendarEvent> copy = collected;
        state.ResumeTiming();
        const std::vector<CalendarEvent> merged = CalendarCoordinator::merge(std::move(copy));
        kept = merged.size();
        benchmark::DoNotOptimize(merged.data());
    }
    state.counters["events"] = static_cast<double>(collected.size());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["peakRSS_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_MergeCollectedEvents)->Unit(benchmark::kMillisecond);

void BM_EventsOverlappingARecording(benchmark::State& state) {
    const std::vector<CalendarEvent> events = CalendarCoordinator::merge(collectedEvents(5'000, 5));
    Meeting meeting("Call", 0, {});
    meeting.startedAt = Date{yearStart + 8 * day + 10 * hour};
    Segment segment;
    segment.duration = hour;
    meeting.segments = {segment};
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<CalendarEvent> overlapping = CalendarCoordinator::overlapping(events, meeting);
        found = overlapping.size();
        benchmark::DoNotOptimize(overlapping.data());
    }
    state.counters["overlapping"] = static_cast<double>(found);
    state.counters["peakRSS_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_EventsOverlappingARecording)->Unit(benchmark::kMicrosecond);

std::string icalTime(double seconds) {
    const std::string iso = Date{seconds}.iso8601();
    std::string text;
    for (char c : iso) {
        if (c != '-' && c != ':') {
            text += c;
        }
    }
    return text;
}

// A year of events: 2,600 single ones on working hours and 40 weekly
// series running all year.
std::string yearOfEvents() {
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak bench//EN\n";
    auto add = [&](const std::string& uid, double start, const std::string& more) {
        text += "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20250101T000000Z\nDTSTART:" + icalTime(start) +
                "\nDTEND:" + icalTime(start + 1800) + "\nSUMMARY:" + uid +
                "\nORGANIZER;CN=Boss:mailto:boss@example.org\nATTENDEE;CN=Ann;PARTSTAT=ACCEPTED:mailto:ann@example.org\n"
                "LOCATION:https://zoom.us/j/123456789\n" +
                more + "END:VEVENT\n";
    };
    for (int index = 0; index < 2600; ++index) {
        add("single-" + std::to_string(index), yearStart + (index / 8) * 1.12 * day + (9 + index % 8) * hour, "");
    }
    for (int series = 0; series < 40; ++series) {
        add("weekly-" + std::to_string(series), yearStart + (series % 5) * day + (9 + series / 5) * hour,
            "RRULE:FREQ=WEEKLY;COUNT=52\n");
    }
    return text + "END:VCALENDAR\n";
}

void BM_SystemCalendarWindow(benchmark::State& state) {
    test::PrivateCalendarService service;
    if (!service.started()) {
        state.SkipWithError("no private bus");
        return;
    }
    const std::string calendar = service.createCalendar("Year");
    service.addEvents(calendar, yearOfEvents());
    EvolutionCalendarSource source;
    const Date start{yearStart + 150 * day};
    const Date end{start.secondsSince1970 + CalendarCoordinator::windowLength};
    source.events(start, end, {calendar}); // opens the calendar
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<CalendarEvent> events = source.events(start, end, {calendar});
        count = events.size();
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["events"] = static_cast<double>(count);
    state.counters["peakRSS_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_SystemCalendarWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// The calendar service's processes on this process's bus: those whose
// environment names its address.
std::vector<int> calendarServiceProcesses() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::vector<int> found;
    if (!address) {
        return found;
    }
    const std::string wanted = std::string("DBUS_SESSION_BUS_ADDRESS=") + address;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command.rfind("evolution-calen", 0) != 0) {
            continue;
        }
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ, variable, '\0')) {
            if (variable == wanted) {
                found.push_back(std::stoi(name));
                break;
            }
        }
    }
    return found;
}

// A line of /proc/<pid>/status in MiB ("VmHWM", "VmRSS").
double statusMegabytes(int pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

void BM_SystemCalendarCrowdedInvitees(benchmark::State& state) {
    test::PrivateCalendarService service;
    if (!service.started()) {
        state.SkipWithError("no private bus");
        return;
    }
    // Written before the service opens the calendar, which then loads it
    // at once instead of storing 2,000 invitations one by one.
    const std::string calendar = service.createCalendar("Crowded");
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirvak bench//EN\r\n";
    for (int series = 0; series < 2000; ++series) {
        text += "BEGIN:VEVENT\r\nUID:series-" + std::to_string(series) +
                "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + icalTime(yearStart + (series % 10) * hour) +
                "\r\nDURATION:PT30M\r\nSUMMARY:Series " + std::to_string(series) +
                "\r\nRRULE:FREQ=DAILY\r\nORGANIZER:mailto:boss@example.org\r\n";
        for (int person = 0; person < 1000; ++person) {
            text += "ATTENDEE:mailto:p" + std::to_string(person) + "@x.org\r\n";
        }
        text += "END:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    const std::filesystem::path file = service.home() / ".local/share/evolution/calendar" / calendar / "calendar.ics";
    std::filesystem::create_directories(file.parent_path());
    test::writeFile(file, text);
    const double calendarMegabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    text = {};

    const Date start{yearStart + 150 * day};
    const Date end{start.secondsSince1970 + CalendarCoordinator::windowLength};
    std::size_t count = 0;
    double servicePeak = 0;
    double serviceAfter = 0;
    for (auto _ : state) {
        EvolutionCalendarSource source;
        const std::vector<CalendarEvent> events = source.events(start, end, {calendar});
        count = events.size();
        benchmark::DoNotOptimize(events.data());
        state.PauseTiming();
        for (const int pid : calendarServiceProcesses()) {
            servicePeak = std::max(servicePeak, statusMegabytes(pid, "VmHWM"));
            serviceAfter = std::max(serviceAfter, statusMegabytes(pid, "VmRSS"));
        }
        state.ResumeTiming();
    }
    state.counters["calendar_MB"] = calendarMegabytes;
    state.counters["events"] = static_cast<double>(count);
    state.counters["peakRSS_MB"] = peakRssMegabytes();
    state.counters["residentAfter_MB"] = residentMegabytes();
    state.counters["servicePeakRSS_MB"] = servicePeak;
    state.counters["serviceResidentAfter_MB"] = serviceAfter;
}
BENCHMARK(BM_SystemCalendarCrowdedInvitees)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string farPastInvitation(const std::string& uid, bool counted) {
    std::string text = "BEGIN:VEVENT\nUID:" + uid +
                       "\nDTSTAMP:20250101T000000Z\nDTSTART:00010101T100000Z\nDURATION:PT1S\nSUMMARY:" + uid + "\n";
    for (int hour = 3; hour <= 22; ++hour) {
        // The end the calendar service would otherwise step through each
        // COUNT rule to find as it stores it.
        text += std::string("RRULE") + (counted ? ";X-EVOLUTION-ENDDATE=20991231T000000Z" : "") +
                ":FREQ=DAILY;BYMONTH=10,3,7;BYSECOND=30,18,9,32;BYHOUR=" + std::to_string(hour) +
                ";BYMONTHDAY=5,8,11" + (counted ? ";COUNT=1000000" : "") + "\n";
    }
    return text + "END:VEVENT\n";
}

void BM_SystemCalendarFarPastRules(benchmark::State& state) {
    test::PrivateCalendarService service;
    if (!service.started()) {
        state.SkipWithError("no private bus");
        return;
    }
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak bench//EN\n";
    for (int index = 0; index < 5; ++index) {
        text += farPastInvitation("far-" + std::to_string(index), false);
        text += farPastInvitation("counted-" + std::to_string(index), true);
    }
    text += "BEGIN:VEVENT\nUID:weekly\nDTSTAMP:20250101T000000Z\nDTSTART:" + icalTime(yearStart) +
            "\nDURATION:PT30M\nSUMMARY:weekly\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n";
    text += "BEGIN:VEVENT\nUID:single\nDTSTAMP:20250101T000000Z\nDTSTART:" + icalTime(yearStart + 65 * day) +
            "\nDURATION:PT30M\nSUMMARY:single\nEND:VEVENT\n";
    const std::string calendar = service.createCalendar("Far past");
    service.addEvents(calendar, text + "END:VCALENDAR\n");
    EvolutionCalendarSource source;
    const Date start{yearStart + 60 * day}; // 2 March 2025: the window holds 5, 8 and 11 March
    const Date end{start.secondsSince1970 + CalendarCoordinator::windowLength};
    source.events(start, end, {calendar}); // opens the calendar
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<CalendarEvent> events = source.events(start, end, {calendar});
        count = events.size();
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["events"] = static_cast<double>(count);
    state.counters["named"] = source.syncProblem() ? 1 : 0;
    state.counters["peakRSS_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_SystemCalendarFarPastRules)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SystemCalendarCostlyInvitations(benchmark::State& state) {
    test::PrivateCalendarService service;
    if (!service.started()) {
        state.SkipWithError("no private bus");
        return;
    }
    const auto invitations = static_cast<int>(state.range(0));
    // A window of January 2027, when thirteen of them cost more than the
    // 600,000 steps an earlier build gave a whole refresh.
    const Date start = Date::parseISO8601("2027-01-04T00:00:00Z");
    const Date end{start.secondsSince1970 + CalendarCoordinator::windowLength};
    const double yearBefore = start.secondsSince1970 - 365 * day + 9 * hour;
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak bench//EN\n";
    for (int index = 0; index < invitations; ++index) {
        text += "BEGIN:VEVENT\nUID:0-invitation-" + std::to_string(100 + index) +
                "\nDTSTAMP:20250101T000000Z\nDTSTART:19000101T100000Z\nDURATION:PT30M\nSUMMARY:Invitation " +
                std::to_string(index) + "\nRRULE:FREQ=DAILY;COUNT=60000\nEND:VEVENT\n";
    }
    text += "BEGIN:VEVENT\nUID:weekly-team-sync\nDTSTAMP:20250101T000000Z\nDTSTART:" + icalTime(yearBefore) +
            "\nDURATION:PT30M\nSUMMARY:Weekly team sync\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n";
    text += "BEGIN:VEVENT\nUID:daily-stand-up\nDTSTAMP:20250101T000000Z\nDTSTART:" +
            icalTime(yearBefore + 0.5 * hour) +
            "\nDURATION:PT15M\nSUMMARY:Daily stand-up\nRRULE:FREQ=DAILY\nEND:VEVENT\n";
    const std::string calendar = service.createCalendar("Invited");
    service.addEvents(calendar, text + "END:VCALENDAR\n");
    EvolutionCalendarSource source;
    source.events(start, end, {calendar}); // opens the calendar
    std::size_t listed = 0;
    std::size_t own = 0;
    for (auto _ : state) {
        const std::vector<CalendarEvent> events = source.events(start, end, {calendar});
        std::set<std::string> titles;
        own = 0;
        for (const CalendarEvent& event : events) {
            titles.insert(event.title);
            own += event.title == "Weekly team sync" || event.title == "Daily stand-up";
        }
        listed = titles.size() - (titles.count("Weekly team sync") + titles.count("Daily stand-up"));
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["invitationsListed"] = static_cast<double>(listed);
    state.counters["invitationsLeftOut"] = static_cast<double>(static_cast<std::size_t>(invitations) - listed);
    state.counters["ownOccurrences"] = static_cast<double>(own);
    state.counters["peakRSS_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_SystemCalendarCostlyInvitations)->Arg(13)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SystemCalendarBesideASilentCalendar(benchmark::State& state) {
    test::PrivateCalendarService service;
    if (!service.started()) {
        state.SkipWithError("no private bus");
        return;
    }
    const std::string healthy = service.createCalendar("Work");
    service.addEvents(healthy, "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak bench//EN\nBEGIN:VEVENT\nUID:plain\n"
                               "DTSTAMP:20250101T000000Z\nDTSTART:" +
                                   icalTime(yearStart + 65 * day) +
                                   "\nDURATION:PT30M\nSUMMARY:plain\nEND:VEVENT\nEND:VCALENDAR\n");
    // Written before the service opens it: a rule of two billion seconds
    // from year 1, whose end the service works out as it loads the file.
    const std::string silent = service.createCalendar("Stalled");
    const std::filesystem::path file = service.home() / ".local/share/evolution/calendar" / silent / "calendar.ics";
    std::filesystem::create_directories(file.parent_path());
    test::writeFile(file, "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak bench//EN\nBEGIN:VEVENT\nUID:busy\n"
                          "DTSTAMP:20250101T000000Z\nDTSTART:00010101T000000Z\nDURATION:PT1S\nSUMMARY:busy\n"
                          "RRULE:FREQ=SECONDLY;COUNT=2000000000;BYMONTH=2;BYMONTHDAY=29\nEND:VEVENT\nEND:VCALENDAR\n");
    const Date start{yearStart + 60 * day};
    const Date end{start.secondsSince1970 + CalendarCoordinator::windowLength};
    std::size_t count = 0;
    for (auto _ : state) {
        EvolutionCalendarSource source({.now = {}, .answerBound = std::chrono::seconds(5)});
        source.observeChanges([] {});
        source.calendars(); // as a refresh does first
        const std::vector<CalendarEvent> events = source.events(start, end, {healthy, silent});
        count = events.size();
        benchmark::DoNotOptimize(events.data());
        source.cancel();
    }
    state.counters["events"] = static_cast<double>(count);
}
BENCHMARK(BM_SystemCalendarBesideASilentCalendar)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace mirvak::bench
