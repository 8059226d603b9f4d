// A finished recording linked to an event of the system calendar end to
// end: the fake capture worker in a real child process, a real library and
// catalog service, the real matcher, and the real calendar coordinator over
// the desktop's calendar service on a private bus.

#include "tests/Mirvak/recorder/WorkerFixture.h"

#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "tests/support/PrivateCalendarService.h"
#include "tests/support/StoppedProcess.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

std::string icalTime(Date date) {
    std::string text = date.iso8601(); // 2025-03-12T09:00:00Z
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '-' || c == ':'; }), text.end());
    return text;
}

class RecorderSystemCalendar : public WorkerFixture {
protected:
    RecorderSystemCalendar() {
        calendarMatcher = std::make_shared<CalendarMatcher>();
        makeCalendars = [this](const fs::path& supportRoot) {
            // Told of the calendar's changes as the application is.
            auto source = std::make_shared<EvolutionCalendarSource>(sourceOptions);
            CalendarCoordinator::Options options = withInertAccounts();
            options.observeChanges = [source](std::function<void()> changed) {
                source->observeChanges(std::move(changed));
            };
            coordinator = std::make_shared<CalendarCoordinator>(supportRoot, defaults, source, std::move(options));
            return coordinator;
        };
    }

    // A meeting being recorded and an event of the system calendar around
    // it, in a selected calendar.
    fs::path addMeetingWithEvent() {
        const fs::path folder = addRecordingMeeting();
        const Date started = Archive::read(folder).startedAt;
        calendarUID = service.createCalendar("Work");
        service.addEvents(calendarUID, "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak tests//EN\nBEGIN:VEVENT\n"
                                       "UID:planning\nDTSTAMP:20250301T000000Z\nSUMMARY:Quarterly planning\n"
                                       "DTSTART:" +
                                           icalTime(Date{started.secondsSince1970 - 300}) + "\n"
                                                                                            "DTEND:" +
                                           icalTime(Date{started.secondsSince1970 + 3600}) + "\n"
                                                                                             "ATTENDEE;CN=Jane Doe:mailto:jane@example.com\n"
                                                                                             "END:VEVENT\nEND:VCALENDAR\n");
        defaults->setBoolean("calendar.apple.enabled", true);
        defaults->setStringArray("calendar.apple.selection", {calendarUID});
        return folder;
    }

    Meeting recordAndStop(RecorderStore& store, const fs::path& folder) {
        launch(store, folder);
        EXPECT_TRUE(serveUntil([&] { return store.phase() == "Recording · verifying"; }));
        store.requestStop(false, "user");
        EXPECT_TRUE(waitForExit(store));
        EXPECT_TRUE(serveUntil([&] {
            return !store.entries().empty() && store.entries()[0].meeting.calendarEvent.has_value();
        }));
        return Archive::read(folder);
    }

    PrivateCalendarService service;
    std::string calendarUID;
    std::shared_ptr<CalendarCoordinator> coordinator;
    EvolutionCalendarSource::Options sourceOptions;
};

TEST_F(RecorderSystemCalendar, AStoppedRecordingIsLinkedToItsSystemCalendarEvent) {
    ASSERT_TRUE(service.started());
    behave("started");
    const fs::path folder = addMeetingWithEvent();
    defaults->setBoolean("calendar.useTitles", false);
    auto store = makeWorkerStore();

    const Meeting stored = recordAndStop(*store, folder);
    ASSERT_TRUE(stored.calendarEvent);
    EXPECT_EQ(stored.calendarEvent->identity(), "apple:" + calendarUID + ":planning");
    EXPECT_EQ(stored.calendarEvent->title, "Quarterly planning");
    ASSERT_EQ(stored.calendarEvent->attendees.size(), 1u);
    EXPECT_EQ(stored.calendarEvent->attendees[0].email, "jane@example.com");
    EXPECT_EQ(stored.title(), "Weekly sync") << "event titles are off";
    EXPECT_FALSE(coordinator->problem());
    EXPECT_EQ(coordinator->authorizations().at("apple"), CalendarAuthorization::authorized);
}

TEST_F(RecorderSystemCalendar, WithEventTitlesTheRecordingTakesTheEventsTitle) {
    ASSERT_TRUE(service.started());
    behave("started");
    const fs::path folder = addMeetingWithEvent();
    auto store = makeWorkerStore(); // "Use event titles" is on by default

    const Meeting stored = recordAndStop(*store, folder);
    ASSERT_TRUE(stored.calendarEvent);
    EXPECT_EQ(stored.title(), "Quarterly planning");
    EXPECT_EQ(store->entries()[0].meeting.title(), "Quarterly planning");
}

// The calendar service holds the user's calendar back (held stopped) for
// longer than the source's bound as the application starts its calendars:
// their first refresh names the calendar as not answering. Once the service
// answers, the meeting is listed with nothing else asking for it, and a
// recording made during it then takes its title.
TEST_F(RecorderSystemCalendar, ARecordingTakesItsTitleFromACalendarTheServiceOpenedAfterTheBound) {
    ASSERT_TRUE(service.started());
    behave("started");
    sourceOptions.answerBound = std::chrono::seconds(2);
    const fs::path folder = addMeetingWithEvent();
    std::unique_ptr<RecorderStore> store;
    {
        const pid_t calendarService = busNameOwner(PrivateCalendarService::calendarBusName);
        ASSERT_GT(calendarService, 0);
        const StoppedProcess stopped(calendarService);
        store = makeWorkerStore();
        store->calendars().start(); // as the application's start-up does
        ASSERT_TRUE(serveUntil([&] { return coordinator->problem().has_value(); }));
        EXPECT_EQ(coordinator->problem(), "The system calendar \u201cWork\u201d does not answer.");
        EXPECT_TRUE(coordinator->events().empty());
    }
    ASSERT_TRUE(serveUntil([&] { return !coordinator->events().empty(); }))
        << "the calendar is not listed once the service answers";
    EXPECT_EQ(coordinator->events().front().title, "Quarterly planning");
    EXPECT_FALSE(coordinator->problem()) << *coordinator->problem();

    const Meeting stored = recordAndStop(*store, folder);
    ASSERT_TRUE(stored.calendarEvent);
    EXPECT_EQ(stored.title(), "Quarterly planning");
}

// Thirteen invitations anyone can send, daily from 1900 with a COUNT of
// 60,000 (stepped from 1900, they cost the refresh more than the steps an
// earlier build gave all series together), whose UIDs come before the
// user's own weekly meeting and daily stand-up, in the user's calendar or
// in another chosen one: a recording made during the stand-up still takes
// its title once stopped. Columns: the name, whether the invitations are in
// a calendar of their own.
TEST_F(RecorderSystemCalendar, ARecordingDuringTheStandUpTakesItsTitleBesideCostlyInvitations) {
    ASSERT_TRUE(service.started());
    behave("started");
    struct Row {
        const char* name;
        bool apart;
    };
    for (const Row row : {Row{"in-the-same-calendar", false}, Row{"in-another-calendar", true}}) {
        SCOPED_TRACE(row.name);
        const fs::path folder = addRecordingMeeting();
        const double started = Archive::read(folder).startedAt.secondsSince1970;
        constexpr double day = 86'400;
        constexpr double nineteenHundred = -2'208'988'800; // 1900-01-01T00:00:00Z
        auto event = [&](const std::string& uid, const std::string& summary, double start, double length,
                         const std::string& rule) {
            return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20250301T000000Z\nSUMMARY:" + summary +
                   "\nDTSTART:" + icalTime(Date{start}) + "\nDTEND:" + icalTime(Date{start + length}) +
                   "\nRRULE:" + rule + "\nEND:VEVENT\n";
        };
        const std::string header = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak tests//EN\n";
        std::string invitations;
        // Six hours away from the recording, every day.
        const double invitationStart = nineteenHundred + std::fmod(started + 6 * 3600, day);
        for (int index = 0; index < 13; ++index) {
            invitations += event("0-invitation-" + std::to_string(100 + index), "Invitation " + std::to_string(index),
                                 invitationStart, 1800, "FREQ=DAILY;COUNT=60000");
        }
        const std::string own =
            event("weekly-team-sync", "Weekly team sync", started - 365 * day + 3 * 3600, 1800, "FREQ=WEEKLY") +
            event("daily-stand-up", "Daily stand-up", started - 365 * day - 300, 3600, "FREQ=DAILY");
        calendarUID = service.createCalendar(std::string("Work ") + row.name);
        std::vector<std::string> selection{calendarUID};
        if (row.apart) {
            selection.insert(selection.begin(), service.createCalendar(std::string("Invited ") + row.name));
            service.addEvents(selection.front(), header + invitations + "END:VCALENDAR\n");
            service.addEvents(calendarUID, header + own + "END:VCALENDAR\n");
        } else {
            service.addEvents(calendarUID, header + invitations + own + "END:VCALENDAR\n");
        }
        defaults->setBoolean("calendar.apple.enabled", true);
        defaults->setStringArray("calendar.apple.selection", selection);
        auto store = makeWorkerStore();

        launch(*store, folder);
        ASSERT_TRUE(serveUntil([&] { return store->phase() == "Recording · verifying"; }));
        const auto stopped = std::chrono::steady_clock::now();
        store->requestStop(false, "user");
        ASSERT_TRUE(waitForExit(*store));
        ASSERT_TRUE(serveUntil([&] {
            return !store->entries().empty() && store->entries()[0].meeting.calendarEvent.has_value();
        })) << "the recording was never linked to an event";
        RecordProperty(std::string("linkedAfterStopMilliseconds-") + row.name,
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - stopped)
                                            .count()));
        const Meeting stored = Archive::read(folder);
        ASSERT_TRUE(stored.calendarEvent);
        EXPECT_EQ(stored.calendarEvent->title, "Daily stand-up");
        EXPECT_EQ(stored.title(), "Daily stand-up");
        EXPECT_FALSE(coordinator->problem()) << *coordinator->problem();
    }
}

} // namespace
} // namespace mirvak::test
