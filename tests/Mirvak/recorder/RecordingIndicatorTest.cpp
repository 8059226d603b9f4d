// The recording indicator's notices on a clock the test moves: display
// times, the health debounce and what `onChange` hears.
#include "Mirvak/recorder/RecordingIndicator.h"

#include "tests/support/qt/ManualNoticeTimers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mirvak::test {
namespace {

using Status = RecordingIndicatorStatus;
using Notice = RecordingIndicatorNotice;
using std::chrono::milliseconds;

// An indicator on manual timers with every `onChange` call recorded.
struct Scripted {
    std::shared_ptr<ManualNoticeTimers> timers = std::make_shared<ManualNoticeTimers>();
    RecordingIndicator indicator{timers};
    std::vector<std::optional<Notice>> told;

    Scripted() {
        indicator.onChange = [this](const std::optional<Notice>& notice) { told.push_back(notice); };
    }
};

// One step of a script: an announcement, a health report, a marked moment,
// a reset, or time passing.
struct Announce {
    Status status;
    std::optional<std::string> title;
    double at = 0;
};
struct Health {
    bool degraded;
    double at;
};
struct Moment {
    std::string message;
};
struct Reset {};
struct Wait {
    milliseconds step;
};
using Step = std::variant<Announce, Health, Moment, Reset, Wait>;

void run(Scripted& scripted, const Step& step) {
    RecordingIndicator& indicator = scripted.indicator;
    if (const auto* announce = std::get_if<Announce>(&step)) {
        indicator.show(announce->status, announce->title, announce->at);
    } else if (const auto* health = std::get_if<Health>(&step)) {
        indicator.reportHealth(health->degraded, health->at);
    } else if (const auto* moment = std::get_if<Moment>(&step)) {
        const Notice& current = *indicator.currentNotice();
        indicator.present({current.status, current.meetingTitle, moment->message}, milliseconds(2500));
    } else if (std::holds_alternative<Reset>(step)) {
        indicator.reset();
    } else {
        scripted.timers->advance(std::get<Wait>(step).step);
    }
}

Notice notice(Status status, std::string title = "Standup", std::optional<std::string> message = std::nullopt) {
    return {status, std::move(title), std::move(message)};
}

// Columns: name; the script; what `onChange` heard, in order; the current
// and the shown notice at the end.
TEST(RecordingIndicatorTest, ScriptsOfNotices) {
    const std::optional<Notice> none;
    const struct Row {
        const char* name;
        std::vector<Step> script;
        std::vector<std::optional<Notice>> told;
        std::optional<Notice> current;
        std::optional<Notice> shown;
    } rows[] = {
        {"startedTwiceTellsOnce",
         {Announce{Status::recording, "Standup", 0}, Announce{Status::recording, "Standup", 1}},
         {notice(Status::recording)},
         notice(Status::recording),
         notice(Status::recording)},
        {"aDismissedNoticeDoesNotComeBack",
         {Announce{Status::recording, "Standup", 0}, Wait{milliseconds(2500)},
          Announce{Status::recording, "Standup", 3}},
         {notice(Status::recording), none},
         notice(Status::recording),
         none},
        {"degradedWithoutATitleIsMeeting",
         {Announce{Status::degraded, std::nullopt, 0}},
         {notice(Status::degraded, "Meeting")},
         notice(Status::degraded, "Meeting"),
         notice(Status::degraded, "Meeting")},
        {"aMissingTitleKeepsTheCurrentOne",
         {Announce{Status::recording, "Standup", 0}, Announce{Status::stopping, std::nullopt, 1}},
         {notice(Status::recording), notice(Status::stopping)},
         notice(Status::stopping),
         notice(Status::stopping)},
        {"notYetTwoAndAHalfSeconds",
         {Announce{Status::paused, "Standup", 0}, Wait{milliseconds(2499)}},
         {notice(Status::paused)},
         notice(Status::paused),
         notice(Status::paused)},
        {"pausedGoesAfterTwoAndAHalfSeconds",
         {Announce{Status::paused, "Standup", 0}, Wait{milliseconds(2500)}},
         {notice(Status::paused), none},
         notice(Status::paused),
         none},
        {"failedGoesAfterTwoSeconds",
         {Announce{Status::failed, "Standup", 0}, Wait{milliseconds(2000)}},
         {notice(Status::failed), none},
         notice(Status::failed),
         none},
        {"finalStatusesStayCurrent",
         {Announce{Status::stopping, "Standup", 0}, Wait{milliseconds(2500)}, Announce{Status::savedWithWarnings, {}, 4},
          Wait{milliseconds(2000)}},
         {notice(Status::stopping), none, notice(Status::savedWithWarnings), none},
         notice(Status::savedWithWarnings),
         none},
        {"aNewerNoticeRestartsTheDisplayTime",
         {Announce{Status::recording, "Standup", 0}, Wait{milliseconds(2000)}, Announce{Status::pausing, {}, 2},
          Wait{milliseconds(2000)}},
         {notice(Status::recording), notice(Status::pausing)},
         notice(Status::pausing),
         notice(Status::pausing)},
        {"aMomentLeavesTheCurrentNotice",
         {Announce{Status::recording, "Standup", 0}, Moment{"Moment marked · 0:42"}, Wait{milliseconds(2500)}},
         {notice(Status::recording), notice(Status::recording, "Standup", "Moment marked · 0:42"), none},
         notice(Status::recording),
         none},
        {"resetWhileNothingIsShownTellsNothing",
         {Announce{Status::stopped, "Standup", 0}, Wait{milliseconds(2000)}, Reset{}},
         {notice(Status::stopped), none},
         none,
         none},
        {"resetWhileShownTellsOnceAndTheOldDismissalStaysQuiet",
         {Announce{Status::recording, "Standup", 0}, Reset{}, Wait{milliseconds(5000)}},
         {notice(Status::recording), none},
         none,
         none},
        {"afterResetTheSameStatusIsAnnouncedAgain",
         {Announce{Status::recording, "Standup", 0}, Reset{}, Announce{Status::recording, "Standup", 10}},
         {notice(Status::recording), none, notice(Status::recording)},
         notice(Status::recording),
         notice(Status::recording)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scripted scripted;
        for (const Step& step : row.script) {
            run(scripted, step);
        }
        EXPECT_EQ(scripted.told, row.told);
        EXPECT_EQ(scripted.indicator.currentNotice(), row.current);
        EXPECT_EQ(scripted.indicator.notice(), row.shown);
        // Nothing is left waiting but the shown notice's dismissal.
        EXPECT_EQ(scripted.timers->running(), row.shown ? 1u : 0u);
    }
}

// Health reports after a `recording` announcement at 0 s. Columns: name;
// the reports as (degraded, at); the time of the report whose call
// announced a change (none when nothing was announced) and the status
// announced then.
TEST(RecordingIndicatorTest, HealthChangesAreAnnouncedOnceTheyHaveHeld) {
    const struct Row {
        const char* name;
        std::vector<Health> reports;
        std::optional<double> announcedAt;
        Status status;
    } rows[] = {
        {"degradedHeldThreeSeconds", {{true, 10}, {true, 11}, {true, 12}, {true, 13}}, 13, Status::degraded},
        {"withinTheStartGrace", {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 5}}, 5, Status::degraded},
        {"interruptedRestartsTheWait",
         {{true, 10}, {false, 11}, {true, 12}, {true, 13}, {true, 14}, {true, 14.9}, {true, 15}},
         15,
         Status::degraded},
        {"healthyReportsOnlyAreNoChange", {{false, 10}, {false, 20}}, std::nullopt, Status::recording},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scripted scripted;
        scripted.indicator.show(Status::recording, std::string("Standup"), 0);
        std::optional<double> announcedAt;
        for (const Health& report : row.reports) {
            const std::size_t before = scripted.told.size();
            scripted.indicator.reportHealth(report.degraded, report.at);
            if (scripted.told.size() != before) {
                EXPECT_FALSE(announcedAt) << "a second announcement at " << report.at;
                announcedAt = report.at;
            }
        }
        EXPECT_EQ(announcedAt, row.announcedAt);
        EXPECT_EQ(scripted.indicator.currentNotice()->status, row.status);
    }
}

TEST(RecordingIndicatorTest, RecoveryIsAnnouncedAfterFiveHealthySeconds) {
    Scripted scripted;
    RecordingIndicator& indicator = scripted.indicator;
    indicator.show(Status::recording, std::string("Standup"), 0);
    for (double at : {10.0, 11.0, 12.0, 13.0}) {
        indicator.reportHealth(true, at);
    }
    ASSERT_EQ(indicator.currentNotice()->status, Status::degraded);
    for (double at : {14.0, 16.0, 18.9}) {
        indicator.reportHealth(false, at);
        EXPECT_EQ(indicator.currentNotice()->status, Status::degraded) << at;
    }
    indicator.reportHealth(false, 19);
    EXPECT_EQ(indicator.currentNotice()->status, Status::recording);
    // The recovery keeps the first announcement's start: a new degradation
    // needs only its 3 s.
    for (double at : {30.0, 33.0}) {
        indicator.reportHealth(true, at);
    }
    EXPECT_EQ(indicator.currentNotice()->status, Status::degraded);
}

TEST(RecordingIndicatorTest, HealthIsIgnoredOutsideALiveAnnouncement) {
    for (Status status : {Status::pausing, Status::stopping, Status::paused, Status::stopped,
                          Status::savedWithWarnings, Status::failed}) {
        SCOPED_TRACE(std::string(toString(status)));
        Scripted scripted;
        scripted.indicator.show(status, std::string("Standup"), 0);
        for (double at : {10.0, 20.0, 30.0}) {
            scripted.indicator.reportHealth(true, at);
        }
        EXPECT_EQ(scripted.indicator.currentNotice(), notice(status));
        EXPECT_EQ(scripted.told.size(), 1u);
    }
    // And before any announcement.
    Scripted silent;
    silent.indicator.reportHealth(true, 10);
    silent.indicator.reportHealth(true, 20);
    EXPECT_FALSE(silent.indicator.currentNotice());
    EXPECT_TRUE(silent.told.empty());
}

// The live start time is forgotten by a non-live announcement: a resumed
// stretch gets its own 5-second grace.
TEST(RecordingIndicatorTest, APauseStartsANewGrace) {
    Scripted scripted;
    RecordingIndicator& indicator = scripted.indicator;
    indicator.show(Status::recording, std::string("Standup"), 0);
    indicator.show(Status::paused, std::nullopt, 50);
    indicator.show(Status::recording, std::nullopt, 100);
    for (double at : {101.0, 102.0, 103.0, 104.0}) {
        indicator.reportHealth(true, at);
    }
    EXPECT_EQ(indicator.currentNotice()->status, Status::recording);
    indicator.reportHealth(true, 105);
    EXPECT_EQ(indicator.currentNotice()->status, Status::degraded);
}

// A callback that presents again from inside `onChange` wins over the
// presentation that called it.
TEST(RecordingIndicatorTest, APresentationFromTheCallbackWins) {
    auto timers = std::make_shared<ManualNoticeTimers>();
    RecordingIndicator indicator(timers);
    bool once = true;
    indicator.onChange = [&](const std::optional<Notice>& shown) {
        if (shown && once) {
            once = false;
            indicator.present(notice(Status::recording, "Standup", "Moment marked · 0:01"), milliseconds(100));
        }
    };
    indicator.show(Status::recording, std::string("Standup"), 0);
    EXPECT_EQ(timers->running(), 1u);
    timers->advance(milliseconds(100));
    EXPECT_FALSE(indicator.notice());
    EXPECT_EQ(timers->running(), 0u);
}

} // namespace
} // namespace mirvak::test
