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

} // namespace
} // namespace mirvak
