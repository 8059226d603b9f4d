// A finished recording linked to an event of the system calendar end to
// end: the fake capture worker in a real child process, a real library and
// catalog service, the real matcher, and the real calendar coordinator over
// the desktop's calendar service on a private bus.

#include "tests/Mirvak/recorder/WorkerFixture.h"

#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "tests/support/PrivateCalendarService.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <gtest/gtest.h>

#include <algorithm>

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
            coordinator = std::make_shared<CalendarCoordinator>(supportRoot, defaults,
                                                                std::make_shared<EvolutionCalendarSource>(),
                                                                withInertAccounts());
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

} // namespace
} // namespace mirvak::test
