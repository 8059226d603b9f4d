// The "Meeting Brief" window over a crowded system calendar, read from the
// desktop's calendar service on a private bus by the real system calendar
// source and calendar coordinator of a real recorder store: a year of
// ordinary meetings (four each working day), 20 daily series and 500
// series of every hour with three to ten invitees, so that the list holds
// about three thousand meetings. "stallMs" is the longest the main thread
// was busy in one go while the step ran (its event loop is served in
// steps of at most 5 ms of waiting).
//
// BM_OpenMeetingBrief: the window made and shown until its list and its
// brief are up. Goal: under 500 ms, no stall over 100 ms.
// BM_CalendarChangeWhileOpen: one meeting added to the calendar and the
// coordinator refreshed while the window is open, until the list shows
// it. Goal: no stall over 100 ms.
// BM_MinuteTickWhileOpen: the window's minute tick, the clock a minute on
// each time from 10:55, so that each tick some meetings leave the list and
// others come into the week. Goal: under 100 ms.
// BM_CloseAfterAChange: the window and the recorder store ended after a
// calendar change, as a quit ends them. Goal: under 2 s.
#include "bench/OffscreenApplication.h"
#include "bench/support/QuietEnvironment.h"

#include "Mirvak/calendar-views/MeetingBriefWindow.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/PrivateCalendarService.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr double day = 86'400;
constexpr double hour = 3'600;

QApplication& application() { return bench::offscreenApplication(true); }

std::string icalendarTime(double seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::string people(int count) {
    std::string text = "ORGANIZER;CN=Ann Lee:mailto:ann@example.com\n";
    for (int index = 0; index < count; ++index) {
        text += "ATTENDEE;CN=Guest " + std::to_string(index) + ":mailto:guest" + std::to_string(index) +
                "@example.com\n";
    }
    return text;
}

std::string event(const std::string& uid, const std::string& title, double start, const std::string& more,
                  const char* duration = "PT30M") {
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20250301T000000Z\nSUMMARY:" + title +
           "\nDTSTART:" + icalendarTime(start) + "\nDURATION:" + duration + "\n" + more + "END:VEVENT\n";
}

// The calendar, seen from `now`: the ordinary meetings over the year
// around it, the series from before it.
std::string crowdedCalendar(double today) {
    std::string calendar = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak bench//EN\n";
    for (int series = 0; series < 500; ++series) {
        calendar += event("hourly-" + std::to_string(series), "Hourly " + std::to_string(series),
                          today - 3 * day + (31 + series % 29) * 60 + series / 29,
                          "RRULE:FREQ=HOURLY\n" + people(3 + series % 8), "PT25M");
    }
    for (int series = 0; series < 20; ++series) {
        calendar += event("daily-" + std::to_string(series), "Daily " + std::to_string(series),
                          today - 30 * day + (7 + series % 12) * hour + 2'700, "RRULE:FREQ=DAILY\n" + people(4));
    }
    for (int dayIndex = -182; dayIndex < 183; ++dayIndex) {
        if ((dayIndex % 7 + 7) % 7 >= 5) {
            continue; // the weekend
        }
        for (int hourOfDay = 9; hourOfDay < 17; hourOfDay += 2) {
            calendar += event("single-" + std::to_string(dayIndex) + "-" + std::to_string(hourOfDay),
                              "Ordinary meeting", today + dayIndex * day + hourOfDay * hour + 1'200, people(2));
        }
    }
    return calendar + "END:VCALENDAR\n";
}

// Serves the main thread until `done`, the longest it was busy in one go
// into `stall` (in milliseconds).
void serveMeasuring(const std::function<bool()>& done, double& stall) {
    QTimer wake;
    wake.start(5);
    QElapsedTimer clock;
    while (!done()) {
        clock.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        stall = std::max(stall, clock.nsecsElapsed() / 1e6);
    }
}

int rowCount(const MeetingBriefWindow& window) { return window.list()->model()->rowCount(); }

bool lists(const MeetingBriefWindow& window, const QString& title) {
    const QAbstractItemModel& rows = *window.list()->model();
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.index(row, 0).data(Qt::AccessibleTextRole).toString().startsWith(title + ", ")) {
            return true;
        }
    }
    return false;
}

struct Crowded {
    Crowded() {
        application();
        if (!service.started()) {
            return;
        }
        calendarID = service.createCalendar("Work");
        service.addEvents(calendarID, crowdedCalendar(today));
        folder = service.home() / "bench";
        fs::create_directories(folder / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder);
        environment.makeCalendars = [this](const fs::path& supportRoot) {
            CalendarCoordinator::Options options = test::withInertAccounts();
            options.now = [this] { return Date{now}; };
            options.calendar = [] { return ZonedCalendar::gregorian("UTC"); };
            auto coordinator = std::make_shared<CalendarCoordinator>(
                supportRoot, std::make_shared<UserDefaults>(folder / "calendar.json"),
                std::make_shared<EvolutionCalendarSource>(
                    EvolutionCalendarSource::Options{.now = [this] { return Date{now}; }}),
                options);
            coordinator->setAppleEnabled(true);
            coordinator->setAppleCalendarIDs({calendarID});
            return coordinator;
        };
        store = std::make_unique<RecorderStore>(Archive(folder / "Library"), environment);
        bench::serveUntil([&] { return store->archiveLoaded(); });
        refresh();
    }

    bool ready() const { return store != nullptr && !store->calendars().events().empty(); }

    double refresh() {
        double stall = 0;
        const std::shared_future<void> refreshed = store->calendars().refresh();
        serveMeasuring([&] { return refreshed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                       stall);
        // What the refresh posted back to the main thread.
        QElapsedTimer clock;
        clock.start();
        serveMeasuring([&] { return clock.elapsed() > 100; }, stall);
        return stall;
    }

    std::unique_ptr<MeetingBriefWindow> open(double& stall) {
        MeetingBriefWindow::Services services;
        services.now = [this] { return Date{now}; };
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<MeetingBriefWindow>(*store, std::move(services));
        window->resize(900, 680);
        window->show();
        stall = std::max(stall, clock.nsecsElapsed() / 1e6);
        serveMeasuring([&] { return rowCount(*window) > 1 && window->content() != nullptr; }, stall);
        return window;
    }

    test::PrivateCalendarService service;
    double today = Date::parseISO8601("2025-03-12T00:00:00Z").secondsSince1970;
    double now = Date::parseISO8601("2025-03-12T10:30:30Z").secondsSince1970;
    std::string calendarID;
    fs::path folder;
    std::unique_ptr<RecorderStore> store;
    int added = 0;
};

Crowded& crowded() {
    static Crowded instance;
    return instance;
}

void BM_OpenMeetingBrief(benchmark::State& state) {
    Crowded& c = crowded();
    if (!c.ready()) {
        state.SkipWithError("no calendar service");
        return;
    }
    double stall = 0;
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<MeetingBriefWindow> window = c.open(stall);
        rows = rowCount(*window);
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["events"] = static_cast<double>(c.store->calendars().events().size());
    state.counters["stallMs"] = stall;
}
BENCHMARK(BM_OpenMeetingBrief)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CalendarChangeWhileOpen(benchmark::State& state) {
    Crowded& c = crowded();
    if (!c.ready()) {
        state.SkipWithError("no calendar service");
        return;
    }
    double stall = 0;
    std::unique_ptr<MeetingBriefWindow> window = c.open(stall);
    stall = 0;
    for (auto _ : state) {
        const std::string title = "Added " + std::to_string(++c.added);
        c.service.addEvents(c.calendarID, "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak bench//EN\n" +
                                              event("added-" + std::to_string(c.added), title,
                                                    c.now + 2 * day + c.added * hour, people(3)) +
                                              "END:VCALENDAR\n");
        stall = std::max(stall, c.refresh());
        if (!lists(*window, QString::fromStdString(title))) {
            state.SkipWithError("the added meeting is not listed");
            break;
        }
    }
    state.counters["rows"] = rowCount(*window);
    state.counters["stallMs"] = stall;
}
BENCHMARK(BM_CalendarChangeWhileOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MinuteTickWhileOpen(benchmark::State& state) {
    Crowded& c = crowded();
    if (!c.ready()) {
        state.SkipWithError("no calendar service");
        return;
    }
    double stall = 0;
    std::unique_ptr<MeetingBriefWindow> window = c.open(stall);
    const double started = c.now;
    // From 10:55, when the hourly meetings of the hour before start to end.
    c.now = started + 25 * 60;
    window->tick();
    for (auto _ : state) {
        c.now += 60;
        window->tick();
        QCoreApplication::processEvents();
    }
    // Each tick runs on the main thread: its time is its stall.
    c.now = started;
    state.counters["rows"] = rowCount(*window);
}
BENCHMARK(BM_MinuteTickWhileOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CloseAfterAChange(benchmark::State& state) {
    for (auto _ : state) {
        Crowded& c = crowded();
        if (!c.ready()) {
            state.SkipWithError("no calendar service");
            return;
        }
        double stall = 0;
        std::unique_ptr<MeetingBriefWindow> window = c.open(stall);
        c.refresh();
        QElapsedTimer clock;
        clock.start();
        window.reset();
        c.store.reset();
        state.counters["closeMs"] = clock.nsecsElapsed() / 1e6;
    }
}
BENCHMARK(BM_CloseAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace mirvak
