/*
 * Checks how a recorder snapshot, seen at an entry's date, becomes the status text, timer,
 * controls and meeting rows of the widget. The helpers build a snapshot of a chosen age against a
 * fixed clock, so a case can say "30 seconds old" and expect exact strings. State cases go through
 * statusText(), timerText() and controls(), while row cases combine rowLimit() with rows().
 * Expected dates name their locale and time zone, since the machine's own settings would otherwise
 * change the text.
 */
#include "widgets/RecorderWidgetContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using State = WidgetRecorderState;
using Family = RecorderWidgetFamily;

constexpr double now = 1718028300; // 2024-06-10T14:05:00Z

// Meetings lie a day apart, newest first, 60 seconds long each, and the first alone carries a
// processing text. The ids m0, m1 and so on can be put in a link, so the row cases can count on
// them being listed.
std::vector<WidgetMeeting> meetings(std::size_t count) {
    std::vector<WidgetMeeting> result;
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(WidgetMeeting::make("m" + std::to_string(i), "Meeting " + std::to_string(i),
                                             Date{now - 86400.0 * static_cast<double>(i)}, 60,
                                             i == 0 ? std::optional<std::string>("Transcribing") : std::nullopt));
    }
    return result;
}

// `age` is how long before `now` the snapshot was written, and `elapsed` is the time recorded by
// then. A running timer at `now` shows their sum: age 30 and elapsed 125 give 155 seconds, or
// 2:35.
RecorderWidgetContent content(State state, double age, double elapsed, Family family = Family::medium,
                              std::vector<WidgetMeeting> list = meetings(3)) {
    return {RecorderWidgetSnapshot::make(Date{now - age}, state, elapsed, "Weekly sync", list, true), Date{now},
            family};
}

std::vector<std::string> objectNames(const RecorderWidgetContent& content) {
    std::vector<std::string> names;
    for (const auto& control : content.controls()) {
        names.push_back(control.objectName);
    }
    return names;
}

// What each state shows. Columns: case name, content, status text, timer
// at the entry's date (none: no running clock), control names.
struct StateCase {
    const char* name;
    RecorderWidgetContent content;
    std::string status;
    std::optional<std::string> timer;
    std::vector<std::string> controls;
};

TEST(RecorderWidgetContentTest, ShowsStatusTimerAndControlsByState) {
    // The fractions check that part seconds are cut off: 3725.9 is 1:02:05, not 1:02:06, and 59.9
    // stays below a minute. At 91 seconds a recording is past its 90 and reads as unavailable,
    // whereas an idle snapshot three days old still offers Start.
    const std::vector<StateCase> cases = {
        {"recording30sOld", content(State::recording, 30, 125), "Recording", "2:35", {"pauseButton", "stopButton"}},
        {"pausedOverAnHour", content(State::paused, 10, 3725.9), "Paused \u00b7 1:02:05", std::nullopt, {"resumeButton", "stopButton"}},
        {"pausedBelowAMinute", content(State::paused, 10, 59.9), "Paused \u00b7 0:59", std::nullopt, {"resumeButton", "stopButton"}},
        {"recording91sOld", content(State::recording, 91, 125), "Open Mirvak to refresh", std::nullopt, {"openMirvakLink"}},
        {"idleThreeDaysOld", content(State::idle, 3 * 86400, 0), "Ready to record", std::nullopt, {"startButton"}},
        {"unavailable", {RecorderWidgetSnapshot::unavailable(), Date{now}, Family::medium}, "Open Mirvak to refresh", std::nullopt, {"openMirvakLink"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.content.statusText(), item.status);
        EXPECT_EQ(item.content.timerText(Date{now}), item.timer);
        EXPECT_EQ(objectNames(item.content), item.controls);
    }
    // The clock keeps counting between entries.
    EXPECT_EQ(content(State::recording, 30, 125).timerText(Date{now + 3600}), "1:02:35");
}

TEST(RecorderWidgetContentTest, ControlsCarryTheirIntentsAndLabels) {
    const auto idle = content(State::idle, 0, 0).controls();
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle[0].text, "Start");
    EXPECT_EQ(idle[0].symbol, "record.circle");
    EXPECT_EQ(idle[0].accessibilityLabel, "Start recording");
    EXPECT_EQ(idle[0].intent, RecorderWidgetIntent::startRecording);

    const auto recording = content(State::recording, 0, 0).controls();
    EXPECT_EQ(recording[0].intent, RecorderWidgetIntent::pauseRecording);
    EXPECT_EQ(recording[0].symbol, "pause.fill");
    EXPECT_EQ(recording[0].text, "");
    EXPECT_EQ(recording[1].intent, RecorderWidgetIntent::stopRecording);
    EXPECT_EQ(recording[1].accessibilityLabel, "Stop recording");

    const auto paused = content(State::paused, 0, 0).controls();
    EXPECT_EQ(paused[0].intent, RecorderWidgetIntent::resumeRecording);
    EXPECT_EQ(paused[0].accessibilityLabel, "Resume recording");

    // A pause goes stale just as a recording does: at 100 seconds the resume and stop buttons give
    // way to a single link, which has a url and no intent.
    const auto stale = content(State::paused, 100, 0).controls();
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(stale[0].text, "Open Mirvak");
    EXPECT_EQ(stale[0].intent, std::nullopt);
    EXPECT_EQ(stale[0].url, "mirvak://browse");
}

// Ages 30 and 91 lie on either side of the 90-second limit, so the first two checks differ in
// state alone. The medium family can do without its app link because controls() already offers
// openMirvakLink there.
TEST(RecorderWidgetContentTest, MediumDropsItsOwnOpenAppLinkOnlyWhenUnavailable) {
    EXPECT_TRUE(content(State::recording, 30, 0, Family::medium).showsOpenAppLink());
    EXPECT_FALSE(content(State::recording, 91, 0, Family::medium).showsOpenAppLink());
    EXPECT_TRUE(content(State::recording, 91, 0, Family::large).showsOpenAppLink());
    EXPECT_TRUE(content(State::recording, 91, 0, Family::small).showsOpenAppLink());
}

// Rows per family. Columns: case name, family, meetings in the snapshot,
// rows listed.
struct RowCase {
    const char* name;
    Family family;
    std::size_t meetings;
    std::size_t rows;
};

TEST(RecorderWidgetContentTest, ListsUpToTheFamilysRowLimit) {
    const std::vector<RowCase> cases = {
        {"smallNone", Family::small, 8, 0},
        {"mediumTwo", Family::medium, 8, 2},
        {"largeFive", Family::large, 8, 5},
        {"largeFewer", Family::large, 3, 3},
        {"mediumOne", Family::medium, 1, 1},
        {"noMeetings", Family::large, 0, 0},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto shown = content(State::idle, 0, 0, item.family, meetings(item.meetings));
        EXPECT_EQ(shown.rows(shown.rowLimit(), "en_US", "UTC").size(), item.rows);
    }
}

TEST(RecorderWidgetContentTest, RowsSkipMeetingsWithoutALinkAndShowTheirFacts) {
    // Two ids cannot form a link, and both stand before valid ones, so skipping them moves later
    // meetings up. The durations cover zero, exactly one hour and a full week, which stays in
    // hours as 168:00:00.
    std::vector<WidgetMeeting> list = {
        WidgetMeeting::make("bad id", "Invalid", Date{now}, 60),
        WidgetMeeting::make("ok-1", "", Date{now}, 0, std::string("Transcribing")),
        WidgetMeeting::make("..", "Also invalid", Date{now}, 60),
        WidgetMeeting::make("ok-2", "Planning", Date{now - 86400}, 3600),
        WidgetMeeting::make("ok-3", "Week", Date{now}, 604800),
    };
    const auto large = content(State::idle, 0, 0, Family::large, list).rows(5, "en_US", "UTC");
    ASSERT_EQ(large.size(), 3u);
    EXPECT_EQ(large[0].title, "Untitled meeting");
    EXPECT_EQ(large[0].date, "Jun 10");
    EXPECT_EQ(large[0].processing, std::optional<std::string>("Transcribing"));
    EXPECT_EQ(large[0].duration, "0:00");
    EXPECT_EQ(large[0].url, "mirvak://meeting/ok-1");
    EXPECT_EQ(large[1].title, "Planning");
    EXPECT_EQ(large[1].date, "Jun 9");
    EXPECT_EQ(large[1].duration, "1:00:00");
    EXPECT_EQ(large[2].duration, "168:00:00");

    // With a limit of two the rows are ok-1 and ok-2. Had the limit been applied before the
    // filter, ok-1 would be the one row left of the first two meetings.
    const auto medium = content(State::idle, 0, 0, Family::medium, list).rows(2, "en_US", "UTC");
    ASSERT_EQ(medium.size(), 2u);
    EXPECT_EQ(medium[0].processing, std::nullopt) << "the processing text is for the large family only";
    EXPECT_EQ(medium[1].title, "Planning") << "the next valid meeting takes the skipped one's place";

    const auto none =
        content(State::idle, 0, 0, Family::large, {WidgetMeeting::make("", "x", Date{now}, 1)}).rows(5, "en_US", "UTC");
    EXPECT_TRUE(none.empty());

    const RecorderWidgetContent hidden{
        RecorderWidgetSnapshot::make(Date{now}, State::idle, 0, "", meetings(2), false), Date{now}, Family::medium};
    EXPECT_EQ(hidden.rows(2)[1].title, "Meeting");
}

TEST(RecorderWidgetContentTest, DatesFollowTheLocaleAndZone) {
    EXPECT_EQ(RecorderWidgetContent::shortDate(Date{now}, "en_US", "UTC"), "Jun 10");
    EXPECT_EQ(RecorderWidgetContent::shortDate(Date{now}, "de_DE", "UTC"), "10. Juni");
    // 14.5 hours before `now` is 23:35 UTC on June 9. Tokyo, nine hours ahead, is already at 08:35
    // on June 10, while Los Angeles, seven hours behind in June, is at 16:35 on June 9.
    EXPECT_EQ(RecorderWidgetContent::shortDate(Date{now - 14.5 * 3600}, "en_US", "Asia/Tokyo"), "Jun 10");
    EXPECT_EQ(RecorderWidgetContent::shortDate(Date{now - 14.5 * 3600}, "en_US", "America/Los_Angeles"), "Jun 9");
}

} // namespace
} // namespace mirvak
