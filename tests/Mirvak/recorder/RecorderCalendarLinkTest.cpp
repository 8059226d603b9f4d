// A finished recording linked to its calendar event end to end: the fake
// capture worker in a real child process, a real library, the real catalog
// service and the real matcher over scripted calendars.

#include "tests/Mirvak/recorder/WorkerFixture.h"

#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/SQLiteStatement.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class RecorderCalendarLink : public WorkerFixture {
protected:
    RecorderCalendarLink() { calendarMatcher = std::make_shared<CalendarMatcher>(); }

    // A meeting being recorded from a detected Zoom meeting.
    fs::path addZoomRecording() {
        const fs::path folder = addRecordingMeeting();
        Meeting meeting = Archive::read(folder);
        MeetingEvidence evidence;
        evidence.provider = MeetingProvider::zoom;
        evidence.meetingID = "123456789";
        meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
        Archive::save(meeting, folder);
        return folder;
    }

    // Three events around the meeting: another Zoom meeting at the same
    // time, a Meet meeting covering it, and the one whose link names the
    // recorded meeting.
    static std::vector<CalendarEvent> eventsAround(const Meeting& meeting) {
        const double start = meeting.startedAt.secondsSince1970;
        const auto event = [&](std::string id, std::string title, std::string link) {
            return CalendarEvent::make(std::move(id), CalendarProvider::google, "primary", std::move(title),
                                       Date{start - 300}, Date{start + 3600}, {{"Jane Doe", "jane@example.com", false}},
                                       std::nullopt, std::move(link), std::nullopt, false, false, false);
        };
        return {event("other", "Other call", "https://zoom.us/j/555555555"),
                event("meet", "Design", "https://meet.google.com/abc-defg-hij"),
                event("ours", "Quarterly planning", "https://acme.zoom.us/j/123456789?pwd=x")};
    }

    std::string catalogTitle(const std::string& meetingID) const {
        SQLiteDatabase database(Archive::supportRoot(libraryRoot()) / "catalog.sqlite", SQLITE_OPEN_READONLY);
        SQLiteStatement statement = database.prepare("SELECT title FROM meetings WHERE id = ?");
        statement.bindText(1, meetingID);
        return statement.step() ? statement.columnText(0) : std::string("(no row)");
    }

    // Records the meeting, stops it, and waits until its listed row is
    // linked.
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
};

TEST_F(RecorderCalendarLink, AStoppedRecordingIsLinkedToTheEventOfItsMeeting) {
    behave("started");
    auto store = makeWorkerStore();
    const fs::path folder = addZoomRecording();
    calendars->scriptedEvents = eventsAround(Archive::read(folder));

    const Meeting stored = recordAndStop(*store, folder);
    ASSERT_TRUE(stored.calendarEvent);
    EXPECT_EQ(stored.calendarEvent->identity(), "google:primary:ours");
    EXPECT_EQ(stored.calendarLinkReviewed, std::nullopt) << "an automatic link is not a reviewed one";
    EXPECT_EQ(stored.title(), "Weekly sync");
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->entries()[0].meeting, stored);
    EXPECT_EQ(catalogTitle(stored.id()), "Weekly sync");
    EXPECT_FALSE(calendars->problem());
}

TEST_F(RecorderCalendarLink, WithEventTitlesTheMeetingTakesTheEventsTitle) {
    behave("started");
    calendars->useTitles = true;
    auto store = makeWorkerStore();
    const fs::path folder = addZoomRecording();
    calendars->scriptedEvents = eventsAround(Archive::read(folder));

    const Meeting stored = recordAndStop(*store, folder);
    EXPECT_EQ(stored.title(), "Quarterly planning");
    EXPECT_EQ(store->entries()[0].meeting.title(), "Quarterly planning");
    EXPECT_TRUE(serveUntil([&] { return catalogTitle(stored.id()) == "Quarterly planning"; }));
}

} // namespace
} // namespace mirvak::test
