// The brief notifier over a real recorder store and settings file, with the
// calendar's events, the clock, the timer and the poster injected; briefs
// are built by the store's own brief model over the fixture's library.
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/calendar-views/MeetingBriefNotifier.h"
#include "MirvakCore/calendar/MeetingBriefSchedule.h"
#include "tests/Mirvak/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// 2025-03-05 14:00:00 UTC, in seconds since 1970. The notifier's clock and the event times both
// count from it, so results don't depend on the real time.
constexpr double now0 = 1'741'183'200;

// startsIn is in seconds from now0. The meeting lasts 1800 seconds, and its end is what the record
// stores.
CalendarEvent meeting(const std::string& id, const std::string& title, double startsIn,
                      std::vector<CalendarAttendee> attendees = {{"Ana Lima", "ana@acme.com", false},
                                                                 {"Sam Lee", "sam@acme.com", true}}) {
    return CalendarEvent::make(id, CalendarProvider::google, "primary", title, Date{now0 + startsIn},
                               Date{now0 + startsIn + 1800}, std::move(attendees), std::nullopt, std::nullopt,
                               std::nullopt, true, false, false);
}

// Replaces the notifier's clock, calendar, timer and poster with members that a test sets or
// reads. The timer doesn't fire on its own: a test raises elapsed and calls pendingTick.
class MeetingBriefNotifierTest : public test::ShellFixture {
protected:
    void SetUp() override {
        store = makeStore();
    }

    MeetingBriefNotifier& notifier(bool enabled = true) {
        MeetingBriefNotifier::Options options;
        options.isEnabled = enabled;
        options.now = [this] { return Date{now0 + elapsed}; };
        options.events = [this](RecorderStore&) { return events; };
        options.startTimer = [this](std::chrono::milliseconds delay, QObject*, std::function<void()> then) {
            timers.push_back(delay);
            pendingTick = std::move(then);
        };
        options.poster = [this](const MeetingBriefNotice& notice, std::function<void()> done) {
            posted.push_back(notice);
            // Calls the continuation at once, so posting adds no wait of its own to a pass.
            done();
        };
        made = std::make_unique<MeetingBriefNotifier>(nullptr, std::move(options));
        QObject::connect(made.get(), &MeetingBriefNotifier::passEnded, [this] { ++passes; });
        made->attach(store.get());
        return *made;
    }

    // Runs one check and, when it started a pass, waits for its end.
    void checkOnce() {
        // A check may begin no pass at all, and then no passEnded follows to wait for. The count
        // is compared with its earlier value because a test may run more than one check.
        const int before = passes;
        made->check();
        if (made->isChecking()) {
            ASSERT_TRUE(processEventsUntil([&] { return passes > before; }));
        }
    }

    std::optional<std::string> storedRecord() const { return defaults->data(MeetingBriefNotifier::recordKey); }

    std::unique_ptr<RecorderStore> store;
    // Declared after store, so it is destroyed first, while the store it is attached to still
    // exists.
    std::unique_ptr<MeetingBriefNotifier> made;
    std::vector<CalendarEvent> events;
    std::vector<MeetingBriefNotice> posted;
    std::vector<std::chrono::milliseconds> timers;
    std::function<void()> pendingTick;
    double elapsed = 0;
    int passes = 0;
};

// The meeting starts in 300 seconds, which an enabled notifier announces, so the empty results
// come from isEnabled alone.
TEST_F(MeetingBriefNotifierTest, OffInATestRun) {
    events = {meeting("e1", "Standup", 300)};
    MeetingBriefNotifier& off = notifier(false);
    off.start();
    off.check();
    EXPECT_TRUE(timers.empty());
    EXPECT_FALSE(off.isChecking());
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(storedRecord());
}

// 89 / 60 = 1.48 gives 1, 90 / 60 = 1.5 gives 2 and 570 / 60 = 9.5 gives 10. A meeting that starts
// now or began 45 seconds ago would come to 0 or -1 and is raised to 1.
TEST_F(MeetingBriefNotifierTest, MinutesAreRoundedHalvesAwayAndAtLeastOne) {
    // seconds before the start | minutes shown
    const std::vector<std::pair<double, std::int64_t>> rows{{30, 1}, {89, 1}, {90, 2}, {570, 10}, {0, 1}, {-45, 1}};
    for (const auto& [seconds, minutes] : rows) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(MeetingBriefNotifier::minutesUntil(Date{now0 + seconds}, Date{now0}), minutes);
    }
}

TEST_F(MeetingBriefNotifierTest, AMeetingIsAnnouncedOnceAcrossChecks) {
    events = {meeting("e1", "Standup", 570)};
    MeetingBriefNotifier& briefs = notifier();
    briefs.start(); // checks at once, then arms the boot-clock timer
    ASSERT_TRUE(processEventsUntil([&] { return passes == 1; }));
    ASSERT_EQ(timers, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(60'000)});
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].title, "Standup in 10 min");
    EXPECT_EQ(posted[0].eventIdentity, events[0].identity());
    EXPECT_EQ(posted[0].key, MeetingBriefSchedule::dedupeKey(events[0]));
    // The library holds no earlier meeting with Ana.
    EXPECT_EQ(posted[0].body.find("First meeting in your archive") != std::string::npos, true) << posted[0].body;
    // The record maps the dedupe key to the meeting's end, here now0 + 570 + 1800 = 1741185570,
    // and entries are later dropped by that time.
    EXPECT_EQ(briefs.notifiedEvents(Date{now0}),
              (std::map<std::string, double>{{posted[0].key, events[0].end.secondsSince1970}}));

    // The timer's check a minute later: re-armed, nothing announced again.
    elapsed = 60;
    pendingTick();
    // A tick arms the next timer itself. The meeting is still ahead, 510 seconds away, yet no pass
    // starts for it a second time.
    EXPECT_EQ(timers.size(), 2u);
    EXPECT_FALSE(briefs.isChecking());
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(MeetingBriefNotifierTest, TheRecordDropsOldEntriesAndReadsEmptyWhenNotAllNumbers) {
    // stored record | entries read at now0
    struct Row {
        const char* name;
        std::string stored;
        std::map<std::string, double> read;
    };
    // The limit is now0 - 86400 = 1741096800: an end at that very second is dropped, and one
    // second later it is kept. One value of the wrong type empties the whole record, so the valid
    // "a" is lost too. JSON that is not an object reads as empty.
    const std::vector<Row> rows{
        {"ended over a day ago", R"({"old": 1741096800, "recent": 1741096801})", {{"recent", 1741096801}}},
        {"one value not a number", R"({"a": 1741183200, "b": "1741183200"})", {}},
        {"no object", R"([1, 2])", {}},
    };
    MeetingBriefNotifier& briefs = notifier();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults->setData(MeetingBriefNotifier::recordKey, row.stored);
        EXPECT_EQ(briefs.notifiedEvents(Date{now0}), row.read);
    }
    // The pruned record is written back with the next announcement only.
    defaults->setData(MeetingBriefNotifier::recordKey, R"({"old": 1741096800})");
    events = {meeting("e1", "Standup", 300)};
    checkOnce();
    ASSERT_EQ(posted.size(), 1u);
    const nlohmann::json written = nlohmann::json::parse(*storedRecord());
    // The whole object is compared, so "old" must be gone and the new meeting's end, 1741185300,
    // is the single entry. nlohmann::json turns a braced list of pairs that start with a string
    // into an object.
    EXPECT_EQ(written, (nlohmann::json{{posted[0].key, now0 + 300 + 1800}}));
}

TEST_F(MeetingBriefNotifierTest, NothingIsPostedOrRecordedWhileNotificationsAreOff) {
    events = {meeting("e1", "Standup", 300)};
    // Nothing is recorded while the switch is off, so the meeting isn't marked as announced.
    store->briefs().setNotificationsEnabled(false);
    notifier();
    checkOnce();
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(storedRecord());
}

TEST_F(MeetingBriefNotifierTest, TwoDueMeetingsArePostedInOrder) {
    // The later meeting is listed first, yet the one that starts in 120 seconds is posted first.
    // "Later", an hour away, isn't due. An attendee of e2 has no name, and its brief is posted all
    // the same.
    events = {meeting("e2", "Design review", 540, {{std::nullopt, "bo@globex.io", false}, {"Ana Lima", {}, false}}),
              meeting("e1", "Standup", 120), meeting("e3", "Later", 3600)};
    notifier();
    checkOnce();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].title, "Standup in 2 min");
    EXPECT_EQ(posted[1].title, "Design review in 9 min");
}

TEST_F(MeetingBriefNotifierTest, AClickBeforeTheStoreIsAttachedOpensAfterwards) {
    MeetingBriefNotifier::Options options;
    options.poster = [](const MeetingBriefNotice&, std::function<void()> done) { done(); };
    MeetingBriefNotifier briefs(nullptr, std::move(options));
    int opened = 0;
    briefs.openWindow = [&opened] { ++opened; };
    // With no store the request is held. attach() then selects the event and calls openWindow, and
    // the request is spent, so attaching again opens nothing.
    briefs.openBrief("google:primary:e1");
    EXPECT_EQ(opened, 0);
    briefs.attach(store.get());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(store->briefs().selectedEventIdentity(), std::optional<std::string>("google:primary:e1"));
    briefs.attach(store.get()); // the same store again: nothing more
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace mirvak
