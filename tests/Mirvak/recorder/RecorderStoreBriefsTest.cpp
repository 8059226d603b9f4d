// Which calendar event a recording's brief is about: the store over a real
// calendar coordinator whose system calendar lists scripted events.
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/calendar/CalendarSource.h"
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// The fixed present for the whole file. The coordinator's clock returns it and the tests pass it
// to the brief queries, so the two agree and every start below is an offset in seconds from it.
constexpr double now0 = 1'741'183'200;

// A system calendar with one calendar and the events it was given.
class ListedCalendar : public CalendarSource {
public:
    // The list is fixed at construction, and every refresh returns the same events.
    explicit ListedCalendar(std::vector<CalendarEvent> events) : events_(std::move(events)) {}
    CalendarProvider provider() const override { return CalendarProvider::apple; }
    CalendarAuthorization authorizationState() override { return CalendarAuthorization::authorized; }
    CalendarAuthorization requestAccess() override { return CalendarAuthorization::authorized; }
    // This identifier has to equal the calendar identifier that the event helper below gives its
    // events.
    std::vector<CalendarSelection> calendars() override { return {{"work", "Work"}}; }
    // The requested range and calendars are ignored, so an event outside them is handed over too.
    std::vector<CalendarEvent> events(Date, Date, const std::set<std::string>&) override { return events_; }

private:
    std::vector<CalendarEvent> events_;
};

// Each event lasts 3600 seconds. An offset of -300 therefore runs from 300 seconds before the
// fixed present to 3300 after it and is under way, while 7200 has not begun.
CalendarEvent event(const std::string& id, double startOffset, std::optional<std::string> link = std::nullopt,
                    bool declined = false, bool allDay = false) {
    return CalendarEvent::make(id, CalendarProvider::apple, "work", "Event " + id, Date{now0 + startOffset},
                               Date{now0 + startOffset + 3600}, {{"Ana Lima", "ana@acme.com", false}},
                               std::nullopt, std::move(link), std::nullopt, true, declined, allDay);
}

class RecorderStoreBriefsTest : public RecorderFixture {
protected:
    // A store whose calendars hold `events` after one refresh.
    std::unique_ptr<RecorderStore> storeWith(std::vector<CalendarEvent> events) {
        auto source = std::make_shared<ListedCalendar>(std::move(events));
        // The factory has to be in place before the store is made, because the store gets its
        // calendars through it. It shares ownership of the source, so the source outlives this
        // function.
        makeCalendars = [this, source](const std::filesystem::path& supportRoot) {
            CalendarCoordinator::Options options = test::withInertAccounts();
            options.now = [] { return Date{now0}; };
            auto coordinator = std::make_shared<CalendarCoordinator>(
                supportRoot, std::make_shared<UserDefaults>(folder.path() / "calendar.json"), source, options);
            coordinator->setAppleEnabled(true);
            return coordinator;
        };
        auto store = makeStore();
        // The future is polled with a zero wait while events are processed. Blocking on it would
        // stop the event loop that the refresh may need in order to finish.
        const std::shared_future<void> refreshed = store->calendars().refresh();
        // A non-fatal check, because the fatal kind returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(processEventsUntil(
            [&] { return refreshed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return store;
    }

    // A recording that started at `startOffset`, linked to `linked`, and
    // started by detection of a Zoom meeting when `zoomMeeting` is given.
    static ArchiveEntry recording(double startOffset, std::optional<CalendarEvent> linked,
                                  std::optional<std::string> zoomMeeting = std::nullopt) {
        Meeting meeting("Call", 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{now0 + startOffset};
        meeting.calendarEvent = std::move(linked);
        if (zoomMeeting) {
            MeetingEvidence evidence;
            evidence.provider = MeetingProvider::zoom;
            evidence.meetingID = *zoomMeeting;
            meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
        }
        return ArchiveEntry("/nowhere", meeting);
    }
};

TEST_F(RecorderStoreBriefsTest, TheLinkedEventIsTakenOnlyWhenEligible) {
    // The live event started 60 seconds before the recording does, at -300 against -240, and is
    // still running. The later one starts two hours ahead and is there to be passed over.
    const CalendarEvent live = event("live", -300);
    auto store = storeWith({live, event("later", 7200)});
    ASSERT_EQ(store->calendars().events().size(), 2u);

    // linked event | the brief's event
    struct Row {
        const char* name;
        std::optional<CalendarEvent> linked;
        std::string expected;
    };
    // The linked events lie a day back and ended 82,800 seconds before the present, and the
    // calendar does not list them. The first row can therefore get its answer only from the link
    // itself, while a declined, all-day or absent link falls back to the live event.
    const std::vector<Row> rows{
        {"eligible link", event("linked", -86'400), "linked"},
        {"declined link", event("declined", -86'400, std::nullopt, true), "live"},
        {"all-day link", event("allday", -86'400, std::nullopt, false, true), "live"},
        {"no link", std::nullopt, "live"},
    };
    for (const Row& row : rows) {
        // Adds the row's name to any failure inside the loop, which would otherwise not tell which
        // case broke.
        SCOPED_TRACE(row.name);
        const std::optional<CalendarEvent> found = store->briefEvent(recording(-240, row.linked), Date{now0});
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, row.expected);
    }
}

TEST_F(RecorderStoreBriefsTest, DetectionsMeetingNarrowsTheCandidates) {
    // All three events are running at the present, so time alone rules none of them out. The
    // number in the first link equals the detected meeting's, the second is a different Zoom
    // meeting, and the third belongs to another provider.
    auto store = storeWith({event("ours", -120, "https://acme.zoom.us/j/123456789"),
                            event("other", -60, "https://zoom.us/j/555555555"),
                            event("meet", -30, "https://meet.google.com/abc-defg-hij")});
    const ArchiveEntry detected = recording(-100, std::nullopt, "123456789");
    const std::vector<CalendarEvent> candidates = store->briefCandidates(detected, Date{now0});
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].id, "ours");
    ASSERT_TRUE(store->briefEvent(detected, Date{now0}));
    EXPECT_EQ(store->briefEvent(detected, Date{now0})->id, "ours");

    // Without detection three events are live and none is clearly nearest.
    const ArchiveEntry byHand = recording(-100, std::nullopt);
    EXPECT_EQ(store->briefCandidates(byHand, Date{now0}).size(), 3u);
    EXPECT_FALSE(store->briefEvent(byHand, Date{now0}));
}

} // namespace
} // namespace mirvak::test
