// The tray's "Brief for …" and the Meeting Brief's list over a calendar
// crowded with busy series, read from the desktop's calendar service on a
// private bus by the real system calendar source and calendar coordinator,
// and asked as the application asks them.
#include "Mirvak/calendar-views/MeetingBriefWindowRules.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/shell/TrayMenu.h"
#include "MirvakCore/calendar/MeetingBriefSchedule.h"
#include "tests/support/PrivateCalendarService.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/InertCalendarAccounts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

std::string icalendarTime(double seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// The events of `calendar` (iCalendar text without its frame) as the
// application holds them at `now`: added to a local calendar of the
// desktop's calendar service on a private bus, read by the real system
// calendar source through the real calendar coordinator.
class CalendarAtNow {
public:
    CalendarAtNow(const std::string& calendar, Date now) {
        if (!service.started()) {
            ADD_FAILURE() << "no private calendar service";
            return;
        }
        const std::string work = service.createCalendar("Work");
        service.addEvents(work, "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak tests//EN\n" + calendar +
                                    "END:VCALENDAR\n");
        auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        defaults->setBoolean(CalendarCoordinator::enabledKey, true);
        defaults->setStringArray(CalendarCoordinator::selectionKey, {work});
        CalendarCoordinator::Options options = test::withInertAccounts();
        options.now = [now] { return now; };
        options.calendar = [] { return ZonedCalendar::gregorian("UTC"); };
        coordinator = std::make_unique<CalendarCoordinator>(
            folder.path() / "support", defaults,
            std::make_shared<EvolutionCalendarSource>(EvolutionCalendarSource::Options{.now = [now] { return now; }}),
            options);
        std::shared_future<void> refreshed = coordinator->refresh();
        if (!test::processEventsUntil(
                [&] { return refreshed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                std::chrono::seconds(120))) {
            ADD_FAILURE() << "the refresh did not end";
            coordinator.reset();
            return;
        }
        if (coordinator->problem()) {
            ADD_FAILURE() << *coordinator->problem();
        }
    }

    test::PrivateCalendarService service;
    test::TemporaryFolder folder;
    std::unique_ptr<CalendarCoordinator> coordinator;
};

// The tray's brief item as the application builds it from the nearest
// meeting: its label, else empty.
std::string trayBrief(const CalendarCoordinator& coordinator, Date now) {
    TrayMenu::Facts facts;
    if (const std::optional<CalendarEvent> next =
            MeetingBriefSchedule::next(coordinator.events(), now, TrayMenu::briefHorizon)) {
        facts.briefTitle = next->title;
    }
    TrayMenu::Actions actions;
    actions.openBrief = [] {};
    for (const MenuEntry& entry : TrayMenu::entries(facts, actions)) {
        if (entry.name == "brief") {
            return entry.title;
        }
    }
    return "";
}

// 500 series of every hour, 25 minutes each with three to ten invitees,
// from three days before now, series n at minute 31 + n % 29 and second
// n / 29 of the hour; 20 daily series; ordinary meetings every other
// working hour of the window and one five hours from now. Now is 10:30:30,
// when no meeting runs, so "Hourly 0", at 10:31:00, starts next.
TEST(CrowdedCalendarBrief, TheBriefsNameTheHourlyMeetingThatStartsNext) {
    test::PrivateCalendarService service;
    ASSERT_TRUE(service.started());
    const Date now = Date::parseISO8601("2025-03-12T10:30:30Z");
    const double today = Date::parseISO8601("2025-03-12T00:00:00Z").secondsSince1970;
    auto people = [](int count) {
        std::string text = "ORGANIZER;CN=Ann Lee:mailto:ann@example.com\n";
        for (int index = 0; index < count; ++index) {
            text += "ATTENDEE;CN=Guest " + std::to_string(index) + ":mailto:guest" + std::to_string(index) +
                    "@example.com\n";
        }
        return text;
    };
    std::string calendar = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak tests//EN\n";
    auto add = [&](const std::string& uid, const std::string& title, double start, const std::string& more,
                   const char* duration = "PT30M") {
        calendar += "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20250301T000000Z\nSUMMARY:" + title +
                    "\nDTSTART:" + icalendarTime(start) + "\nDURATION:" + duration + "\n" + more + "END:VEVENT\n";
    };
    for (int series = 0; series < 500; ++series) {
        add("hourly-" + std::to_string(series), "Hourly " + std::to_string(series),
            today - 3 * 86'400 + (31 + series % 29) * 60 + series / 29, "RRULE:FREQ=HOURLY\n" + people(3 + series % 8),
            "PT25M");
    }
    for (int series = 0; series < 20; ++series) {
        add("daily-" + std::to_string(series), "Daily " + std::to_string(series),
            today - 30 * 86'400 + (7 + series % 12) * 3'600 + 2'700, "RRULE:FREQ=DAILY\n" + people(4));
    }
    for (int day = -2; day < 15; ++day) {
        for (int hour = 9; hour < 17; hour += 2) {
            add("single-" + std::to_string(day) + "-" + std::to_string(hour), "Ordinary meeting",
                today + day * 86'400 + hour * 3'600 + 1'200, people(2));
        }
    }
    add("review", "Ordinary review", now.secondsSince1970 + 5 * 3'600, people(5));
    const std::string work = service.createCalendar("Work");
    service.addEvents(work, calendar + "END:VCALENDAR\n");

    test::TemporaryFolder folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    defaults->setBoolean(CalendarCoordinator::enabledKey, true);
    defaults->setStringArray(CalendarCoordinator::selectionKey, {work});
    CalendarCoordinator::Options options = test::withInertAccounts();
    options.now = [now] { return now; };
    options.calendar = [] { return ZonedCalendar::gregorian("UTC"); };
    CalendarCoordinator coordinator(folder.path() / "support", defaults,
                                    std::make_shared<EvolutionCalendarSource>(
                                        EvolutionCalendarSource::Options{.now = [now] { return now; }}),
                                    options);
    std::shared_future<void> refreshed = coordinator.refresh();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return refreshed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(120)))
        << "the refresh did not end";
    ASSERT_FALSE(coordinator.problem()) << *coordinator.problem();

    // What the tray names, as the application asks for it.
    const std::optional<CalendarEvent> next =
        MeetingBriefSchedule::next(coordinator.events(), now, TrayMenu::briefHorizon);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title, "Hourly 0");
    EXPECT_EQ(next->start, Date::parseISO8601("2025-03-12T10:31:00Z"));

    // The Meeting Brief lists every hourly series' next meeting, in order.
    const std::vector<CalendarEvent> upcoming = MeetingBriefWindowRules::upcoming(coordinator.events(), now);
    ASSERT_FALSE(upcoming.empty());
    EXPECT_EQ(upcoming.front().title, "Hourly 0");
    for (int series = 0; series < 500; ++series) {
        SCOPED_TRACE(series);
        const std::string title = "Hourly " + std::to_string(series);
        EXPECT_TRUE(std::any_of(upcoming.begin(), upcoming.end(), [&](const CalendarEvent& event) {
            return event.title == title && event.start >= now;
        })) << "no next meeting of the series";
    }
}

// 200 invitations that repeat every one to five minutes and last half an
// hour, from an hour before now, beside the user's own meeting in 20
// minutes: the tray's brief and the Meeting Brief name the user's meeting,
// and each invitation's series is listed once, after it.
TEST(CrowdedCalendarBrief, InvitationsEveryFewMinutesLeaveTheBriefsOnTheMeetingAboutToStart) {
    const Date now = Date::parseISO8601("2025-03-12T10:30:30Z");
    std::string calendar;
    for (int series = 0; series < 200; ++series) {
        const std::string number = std::to_string(series);
        calendar += "BEGIN:VEVENT\nUID:spam-" + number + "\nDTSTAMP:20250301T000000Z\nSUMMARY:Spam " + number +
                    "\nDTSTART:" + icalendarTime(now.secondsSince1970 - 3'600 + series) +
                    "\nDURATION:PT30M\nRRULE:FREQ=MINUTELY;INTERVAL=" + std::to_string(1 + series % 5) +
                    "\nORGANIZER;CN=Promoter " + number + ":mailto:promoter" + number +
                    "@spam.example\nATTENDEE;CN=Me;PARTSTAT=NEEDS-ACTION:mailto:me@example.com\n"
                    "ATTENDEE;CN=Someone " +
                    number + ":mailto:someone" + number + "@spam.example\nEND:VEVENT\n";
    }
    calendar += "BEGIN:VEVENT\nUID:planning\nDTSTAMP:20250301T000000Z\nSUMMARY:Planning with Ana\nDTSTART:" +
                icalendarTime(now.secondsSince1970 + 20 * 60) +
                "\nDURATION:PT30M\nORGANIZER;CN=Ana Lima:mailto:ana@example.com\n"
                "ATTENDEE;CN=Me;PARTSTAT=ACCEPTED:mailto:me@example.com\nEND:VEVENT\n";
    CalendarAtNow read(calendar, now);
    ASSERT_TRUE(read.coordinator);
    const CalendarCoordinator& coordinator = *read.coordinator;
    ASSERT_GT(coordinator.events().size(), 2'000u) << "the invitations' occurrences around now are read";

    EXPECT_EQ(trayBrief(coordinator, now), "Brief for Planning with Ana\u2026");

    // The Meeting Brief opens on its first meeting.
    const std::vector<CalendarEvent> upcoming = MeetingBriefWindowRules::upcoming(coordinator.events(), now);
    ASSERT_FALSE(upcoming.empty());
    EXPECT_EQ(upcoming.front().title, "Planning with Ana");
    const std::optional<std::string> opened = MeetingBriefWindowRules::initialSelection(upcoming, std::nullopt);
    EXPECT_EQ(opened, upcoming.front().identity());
    std::map<std::string, int> rows;
    for (const CalendarEvent& event : upcoming) {
        ++rows[event.title];
    }
    EXPECT_EQ(rows.size(), 201u) << "the meeting and each series";
    for (const auto& [title, count] : rows) {
        SCOPED_TRACE(title);
        EXPECT_EQ(count, 1);
    }
    for (std::size_t index = 1; index < upcoming.size(); ++index) {
        SCOPED_TRACE(upcoming[index].title);
        EXPECT_GE(upcoming[index].start, now) << "each series by its next meeting";
    }
}

} // namespace
} // namespace mirvak
