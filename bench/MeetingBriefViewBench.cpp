// The meeting brief's views offscreen.
//
// BM_BuildLargestBrief: build and lay out MeetingBriefView for the largest
// brief the builder hands out: 300 attendees with 5 appearances and 5 open
// items each, 4 earlier meetings with 4 points each. Goal: under 100 ms.
// allCardsMs reports the idle steps after the first paint that make the
// cards past the first screen.
// BM_WindowMinuteTick: the "Meeting Brief" window's minute tick over a
// calendar coordinator holding 5,000 events, the upcoming list unchanged
// (its rows are kept). Goal: under 16 ms.
// BM_WindowMinuteTickListChanged: the same tick when the list did change
// (the clock moved by a day), so that a day of rows leaves the list and
// another comes. Reported.
#include "bench/OffscreenApplication.h"
#include "bench/support/QuietEnvironment.h"

#include "Mirvak/calendar-views/MeetingBriefView.h"
#include "Mirvak/calendar-views/MeetingBriefWindow.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/calendar/CalendarSource.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/InertCalendarAccounts.h"
#include "tests/support/qt/ModelChanges.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Times the brief's view and window over made-up data whose dates all hang on one fixed instant,
// so a run does not depend on the day it is made. The view benchmark builds one brief up front and
// makes a fresh view of it in each iteration. The two tick benchmarks share one window, which asks
// a callback for the time; they move its clock by writing the field behind that callback, then
// call the tick and serve the event loop. Since that window outlives each benchmark, the clock and
// list left by one are what the next finds.
constexpr double base = 1'800'000'000;
constexpr double day = 86'400;

QApplication& application() { return bench::offscreenApplication(true); }

MeetingBrief largestBrief() {
    MeetingBrief brief;
    brief.eventIdentity = "google:primary:largest";
    brief.title = "All hands";
    brief.start = Date{base};
    brief.end = Date{base + 3600};
    brief.joinURL = "https://meet.example.com/all-hands";
    for (int person = 0; person < 300; ++person) {
        MeetingBriefAttendee attendee;
        const std::string name = "Person " + std::to_string(person);
        // The address doubles as the identifier, and the meetings below spell their attendee
        // identifiers in the same way, so a change here has to be made there too.
        attendee.id = "p" + std::to_string(person) + "@example.com";
        attendee.name = name;
        attendee.email = attendee.id;
        attendee.organization = "Team " + std::to_string(person % 12);
        attendee.isOrganizer = person == 0;
        for (int index = 0; index < 5; ++index) {
            // Index 0 lies one week before the brief's start and index 4 five weeks before. The
            // earlier meetings below use the same formula, so "m0" has one date in both places;
            // "m4" appears here only, as just four meetings are listed.
            attendee.appearances.push_back({"m" + std::to_string(index), "Planning " + std::to_string(index),
                                            Date{base - (1 + index) * 7 * day}, MeetingBriefMatch::email});
            MeetingBriefItem item;
            item.meetingID = "m" + std::to_string(index);
            item.meetingTitle = "Planning " + std::to_string(index);
            item.itemID = attendee.id + "-" + std::to_string(index);
            item.text = "Send the revised budget for the launch to finance " + std::to_string(index);
            item.owner = name;
            // Indexes 0 and 3 are theirs, 1 and 4 yours and 2 a mention, so every attendee has all
            // three relations.
            item.relation = index % 3 == 0   ? MeetingBriefItem::Relation::theirs
                            : index % 3 == 1 ? MeetingBriefItem::Relation::yours
                                             : MeetingBriefItem::Relation::mentions;
            item.dueDate = Date{base + (index + 1) * day};
            item.sourceID = "microphone";
            item.offset = 30.0 * index;
            attendee.openItems.push_back(item);
        }
        // Both totals are above the five entries given, so each attendee stands for one with more
        // than the brief lists.
        attendee.meetingCount = 9;
        attendee.openItemCount = 8;
        brief.attendees.push_back(std::move(attendee));
    }
    for (int index = 0; index < 4; ++index) {
        MeetingBriefMeeting meeting;
        meeting.meetingID = "m" + std::to_string(index);
        meeting.title = "Planning " + std::to_string(index);
        meeting.startedAt = Date{base - (1 + index) * 7 * day};
        // Takes persons 0, 10 and so on to 290, which makes 30 attendees for each meeting.
        for (int person = 0; person < 300; person += 10) {
            meeting.attendeeIDs.push_back("p" + std::to_string(person) + "@example.com");
        }
        meeting.sameSeries = true;
        // One point of each of four kinds; the topic has neither source nor offset, so the view
        // also meets a point without a place in a recording.
        meeting.points = {{MeetingBriefPoint::Kind::overview, "The launch moves to the spring", "microphone", 10.0},
                          {MeetingBriefPoint::Kind::decision, "Ship the beta to ten customers", "microphone", 70.0},
                          {MeetingBriefPoint::Kind::topic, "Hiring for the support team", std::nullopt, std::nullopt},
                          {MeetingBriefPoint::Kind::question, "Who owns the pricing page?", "microphone", 300.0}};
        meeting.hasSummary = true;
        brief.recentMeetings.push_back(std::move(meeting));
    }
    brief.relatedMeetingCount = 11;
    for (int index = 0; index < 8; ++index) {
        brief.problems.push_back("meeting-" + std::to_string(index) + "/manifest.json");
    }
    // Ten minutes before the start, the same instant at which the model's clock stands in the
    // benchmark.
    brief.generatedAt = Date{base - 600};
    return brief;
}

struct Briefs {
    Briefs() {
        application();
        // mkdtemp writes the folder's name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mirvak-brief-view-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        MeetingBriefModel::Options options;
        options.defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
        options.now = [] { return Date{base - 600}; };
        model = std::make_unique<MeetingBriefModel>(std::move(options));
    }
    ~Briefs() { fs::remove_all(folder); }

    fs::path folder;
    std::unique_ptr<MeetingBriefModel> model;
    MeetingBrief brief = largestBrief();
};

// One clock is restarted between the phases and their sums become averages at the end. The time
// the library itself reports is wider: timing is never paused, so it also holds the idle steps and
// the destruction.
void BM_BuildLargestBrief(benchmark::State& state) {
    // The library may call this function several times to settle on an iteration count; being
    // static, the brief and the model are made once, before the timed loop.
    static Briefs briefs;
    const MeetingBriefView::OpenMeeting open = [](const std::string&, const std::optional<std::string>&,
                                                  std::optional<double>) {};
    double built = 0;
    double laidOut = 0;
    double shown = 0;
    double completed = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        {
            // As the window holds it: in a scroll area as wide as its
            // detail column.
            QScrollArea scroll;
            scroll.setWidgetResizable(true);
            scroll.resize(640, 680);
            // Made without a parent; setWidget below hands it to the scroll area, which deletes it
            // at the end of the block.
            auto* view = new MeetingBriefView(briefs.brief, briefs.model.get(), open, true);
            built += clock.nsecsElapsed() / 1e6;
            clock.restart();
            scroll.setWidget(view);
            // Asking for the height at a fixed width puts that work into layoutMs instead of
            // leaving it for the show.
            view->resize(620, view->heightForWidth(620));
            laidOut += clock.nsecsElapsed() / 1e6;
            clock.restart();
            scroll.show();
            // show() leaves events pending, so they are served here for showMs to include them.
            QApplication::processEvents();
            shown += clock.nsecsElapsed() / 1e6;
            benchmark::DoNotOptimize(view->height());
            // The cards past the first screen are made in idle steps after
            // the first paint; reported, not part of the goal.
            clock.restart();
            while (!view->cardsComplete()) {
                QApplication::processEvents();
            }
            completed += clock.nsecsElapsed() / 1e6;
            // Restarted as the block's last statement, so that the next reading covers the end of
            // the scroll area and its view.
            clock.restart();
        }
        // Overwritten in each iteration: this counter is the last destruction, not an average like
        // the others.
        state.counters["destroyMs"] = clock.nsecsElapsed() / 1e6;
    }
    state.counters["buildMs"] = built / state.iterations();
    state.counters["layoutMs"] = laidOut / state.iterations();
    state.counters["showMs"] = shown / state.iterations();
    state.counters["allCardsMs"] = completed / state.iterations();
}
BENCHMARK(BM_BuildLargestBrief)->Unit(benchmark::kMillisecond);

// The system calendar's events, the same for every window asked for.
class FixedEvents : public CalendarSource {
public:
    explicit FixedEvents(std::vector<CalendarEvent> events) : events_(std::move(events)) {}
    CalendarProvider provider() const override { return CalendarProvider::apple; }
    CalendarAuthorization authorizationState() override { return CalendarAuthorization::authorized; }
    CalendarAuthorization requestAccess() override { return CalendarAuthorization::authorized; }
    std::vector<CalendarSelection> calendars() override { return {{"work", "Work"}}; }
    // The range and the calendar choice are ignored, and each call hands out a copy of the whole
    // list.
    std::vector<CalendarEvent> events(Date, Date, const std::set<std::string>&) override { return events_; }

private:
    std::vector<CalendarEvent> events_;
};

// 5,000 events from a month back to eleven months ahead, one every ~1.7
// hours; every fifth is all-day or has nobody else invited.
std::vector<CalendarEvent> calendarEvents() {
    std::vector<CalendarEvent> events;
    for (int index = 0; index < 5000; ++index) {
        // The step is 365 * 86,400 / 5,000 = 6,307.2 seconds, longer than the 1,800 seconds of a
        // meeting, so no two overlap.
        const double start = base - 30 * day + index * (365 * day / 5000);
        std::vector<CalendarAttendee> attendees{{"Me", "me@example.com", true}};
        // Indexes 4, 9, 14 and so on keep the single attendee, 1,000 events in all.
        if (index % 5 != 4) {
            attendees.push_back({"Ana Lima", "ana@example.com", false});
            attendees.push_back({"Person " + std::to_string(index % 200), std::nullopt, false});
        }
        events.push_back(CalendarEvent::make("e" + std::to_string(index), CalendarProvider::apple, "work",
                                             "Meeting " + std::to_string(index), Date{start}, Date{start + 1800},
                                             attendees, std::nullopt, std::nullopt, std::nullopt, true,
                                             index % 50 == 7, false));
    }
    return events;
}

struct Window {
    Window() {
        application();
        char pattern[] = "/tmp/mirvak-brief-window-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        fs::create_directories(folder / "Library");
        auto source = std::make_shared<FixedEvents>(calendarEvents());
        RecorderEnvironment environment = bench::quietEnvironment(folder);
        // The factory keeps `this` and reads the folder when it runs, so the folder is set before
        // and the object must not move.
        environment.makeCalendars = [this, source](const fs::path& supportRoot) {
            CalendarCoordinator::Options options = test::withInertAccounts();
            // The coordinator's clock stands still at base; only the window's own clock moves in
            // the ticks.
            options.now = [] { return Date{base}; };
            auto coordinator = std::make_shared<CalendarCoordinator>(
                supportRoot, std::make_shared<UserDefaults>(folder / "calendar.json"), source, options);
            coordinator->setAppleEnabled(true);
            coordinator->setAppleCalendarIDs({"work"});
            return coordinator;
        };
        store = std::make_unique<RecorderStore>(Archive(folder / "Library"), environment);
        bench::serveUntil([&] { return store->archiveLoaded(); });
        const std::shared_future<void> refreshed = store->calendars().refresh();
        // Polled with a zero wait, so the main thread can go on serving events instead of blocking
        // on the future.
        bench::serveUntil(
            [&] { return refreshed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        MeetingBriefWindow::Services services;
        services.now = [this] { return Date{now}; };
        window = std::make_unique<MeetingBriefWindow>(*store, std::move(services));
        window->resize(900, 680);
        window->show();
        QApplication::processEvents();
    }
    ~Window() {
        // The window was made on a reference to the store, so it goes first; the folder goes once
        // the store over its library has ended.
        window.reset();
        store.reset();
        fs::remove_all(folder);
    }

    fs::path folder;
    double now = base;
    std::unique_ptr<RecorderStore> store;
    std::unique_ptr<MeetingBriefWindow> window;
};

Window& briefWindow() {
    static Window instance;
    return instance;
}

void BM_WindowMinuteTick(benchmark::State& state) {
    Window& w = briefWindow();
    w.now = base;
    // Brings the list to base whatever ran before. The recorder of changes is made only
    // afterwards, so this tick does not count as a change.
    w.window->tick();
    QApplication::processEvents();
    const test::ModelChanges changes(*w.window->rows());
    for (auto _ : state) {
        // The clock stays inside the minute, so no event leaves the list.
        w.now = base + (w.now == base ? 1 : 0);
        w.window->tick();
        QApplication::processEvents();
    }
    if (!changes.told().empty()) {
        state.SkipWithError("the unchanged list was changed");
    }
    state.counters["rows"] = w.window->rows()->rowCount();
}
BENCHMARK(BM_WindowMinuteTick)->Unit(benchmark::kMillisecond);

void BM_WindowMinuteTickListChanged(benchmark::State& state) {
    Window& w = briefWindow();
    for (auto _ : state) {
        // Goes back and forth between two instants a day apart; 14 of the events start between
        // them.
        w.now = w.now == base ? base + day : base;
        w.window->tick();
        QApplication::processEvents();
    }
    state.counters["rows"] = w.window->rows()->rowCount();
    // Sets back the clock alone; the list follows at the next tick.
    w.now = base;
}
BENCHMARK(BM_WindowMinuteTickListChanged)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
