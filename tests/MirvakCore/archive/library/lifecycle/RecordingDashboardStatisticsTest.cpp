/*
 * Checks the dashboard's totals, storage by kind and 28-day activity strip on meetings built in
 * memory, without any files. The small builders at the top make calendars, meetings and segments;
 * `DashboardFixture` combines them into one library whose figures several tests read from
 * different sides. The current time and the calendar are passed in, so the results do not depend
 * on the machine's clock or zone. The remaining tests take up single edges: no meetings, unusable
 * times, sums at the limit and days without a midnight.
 */
#include "MirvakCore/archive/library/capture/RecordingDashboardStatistics.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using MediaKind = RecordingDashboardStatistics::MediaKind;

// `createInstance` takes ownership of the zone. `createTimeZone` reports no error for an unknown
// id but returns a zone that acts like GMT, so a misspelt name would not show in `status`.
std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

Date at(const char* iso) { return Date::parseISO8601(iso); }

// Segments are matched to these by id, and the kind in the third place decides under which storage
// entry their bytes count.
const std::vector<Source> standardSources = {
    {"meeting_view", "Meeting window", "video"},
    {"application_audio", "Application audio", "audio"},
    {"microphone", "Microphone", "microphone"},
};

Meeting meeting(const std::string& title, Date startedAt, std::vector<Segment> segments,
                std::vector<Source> sources = standardSources) {
    Meeting m(title, 100, std::move(sources), "microphone");
    m.startedAt = startedAt;
    m.state = SessionState::finalized;
    m.segments = std::move(segments);
    return m;
}

// No file stands behind a segment, so a figure can only come from these fields.
Segment segment(const std::string& sourceID, double start, double duration, std::int64_t bytes) {
    return Segment{"ID-" + sourceID + "-" + std::to_string(start), sourceID, "x.mov", start, duration, bytes,
                   std::string(64, '0')};
}

// Keeps the order of `storage`, so a comparison also checks which kind stands where.
std::vector<std::int64_t> storageBytes(const RecordingDashboardStatistics& s) {
    std::vector<std::int64_t> bytes;
    for (const auto& entry : s.storage) {
        bytes.push_back(entry.bytes);
    }
    return bytes;
}

// A small library seen from New York on 20 March 2024 at 11:00 local time.
// Its 28-day window runs from 22 February and crosses the change to
// daylight-saving time on 10 March, so the days do not all start at the
// same UTC hour.
class DashboardFixture : public ::testing::Test {
protected:
    const Date now = at("2024-03-20T15:00:00Z");
    std::unique_ptr<icu::Calendar> newYork = calendarIn("America/New_York");

    // The order matters for the longest recording, where two meetings tie at 3600 seconds.
    std::vector<Meeting> meetings = {
        // today, 09:00 local: one segment per kind of source
        meeting("Standup", at("2024-03-20T13:00:00Z"),
                {segment("meeting_view", 0, 30, 1000), segment("application_audio", 0, 30, 200),
                 segment("microphone", 0, 30, 300)}),
        // 23:30 local on the 19th, already the 20th in UTC; a gap counts
        meeting("Late call", at("2024-03-20T03:30:00Z"),
                {segment("microphone", 0, 30, 500), segment("microphone", 60, 30, 600)}),
        // 01:30 on the day the clocks went forward
        meeting("Night shift", at("2024-03-10T06:30:00Z"), {segment("meeting_view", 0, 3600, 10'000)}),
        // 40 days ago: totals and storage, not the window
        meeting("Old", at("2024-02-09T15:00:00Z"), {segment("nobody", 0, 120, 50)}),
        // later today than now: an active day, not the window; a segment
        // without a usable start; a source kind that is not one we know
        meeting("Later today", at("2024-03-20T20:00:00Z"),
                {segment("mics", std::nan(""), 20, 7)}, {{"mics", "Mics", "microphones"}}),
        // the first day of the window; a byte count that is unavailable
        meeting("Window start", at("2024-02-22T12:00:00Z"), {segment("meeting_view", 0, 45, -1)}),
        // a start that is no time at all
        meeting("No start", Date{std::numeric_limits<double>::infinity()}, {segment("meeting_view", 0, 10, 3)}),
        // as long as "Night shift" but later in the list
        meeting("Equally long", at("2024-03-15T12:00:00Z"), {segment("meeting_view", 100, 3500, 0)}),
    };
    // Adds up to 300 bytes: 100 and 200 count, and the negative size adds nothing.
    std::vector<Meeting> trashed = {
        meeting("Trashed", at("2024-03-18T12:00:00Z"),
                {segment("meeting_view", 0, 60, 100), segment("microphone", 0, 60, 200),
                 segment("microphone", 60, 60, -5)}),
    };
};

TEST_F(DashboardFixture, TotalsAndLongestRecording) {
    RecordingDashboardStatistics s(meetings, trashed, now, *newYork);

    EXPECT_EQ(s.recordingCount, 8);
    // Each term is the latest end of a meeting's segments, measured from zero. "Standup" has three
    // that overlap and gives 30, not 90; "Equally long" starts at 100 and runs 3500, which gives
    // 3600.
    EXPECT_DOUBLE_EQ(s.totalDuration, 30 + 90 + 3600 + 120 + 0 + 45 + 10 + 3600);
    // The meeting without a usable duration adds 0 seconds but still counts in the 8.
    EXPECT_DOUBLE_EQ(s.averageDuration(), 7495.0 / 8);
    // 1,500 for "Standup", 1,100 for "Late call", 10,000 for "Night shift", then 50, 7 and 3. The
    // size of -1 counts as nothing.
    EXPECT_EQ(s.mediaBytes, 12'660);
    EXPECT_EQ(s.trashBytes, 300);
    // "Standup" and "Later today" share the 20th, and the meeting with an infinite start belongs
    // to no day.
    EXPECT_EQ(s.activeDays, 6) << "20, 19, 15 and 10 March, 22 and 9 February";
    ASSERT_TRUE(s.longestRecording.has_value());
    // On a tie the earlier meeting in the list is kept.
    EXPECT_EQ(s.longestRecording->title(), "Night shift");
    EXPECT_DOUBLE_EQ(s.longestDuration, 3600);
}

TEST_F(DashboardFixture, StorageByKind) {
    RecordingDashboardStatistics s(meetings, trashed, now, *newYork);

    ASSERT_EQ(s.storage.size(), 4u);
    std::vector<MediaKind> kinds;
    for (const auto& entry : s.storage) {
        kinds.push_back(entry.kind);
    }
    EXPECT_EQ(kinds, (std::vector<MediaKind>{MediaKind::video, MediaKind::applicationAudio, MediaKind::microphones,
                                             MediaKind::other}));
    // Video is 1,000 + 10,000 + 3 and microphones 300 + 500 + 600. The last entry takes 50 from a
    // source id that is not declared and 7 from the unknown kind `microphones`. Together they make
    // the 12,660 of the total.
    EXPECT_EQ(storageBytes(s), (std::vector<std::int64_t>{11'003, 200, 1'400, 57}));
}

TEST_F(DashboardFixture, TwentyEightDayStrip) {
    RecordingDashboardStatistics s(meetings, trashed, now, *newYork);

    // Local midnights: UTC-5 until 10 March, UTC-4 from 11 March.
    struct Expected {
        const char* day;
        std::int64_t count;
        double duration;
    };
    // Eight days of February, the 29th among them, and twenty of March. The last row has one
    // meeting, because "Later today" starts after `now`.
    const std::vector<Expected> expected = {
        {"2024-02-22T05:00:00Z", 1, 45}, {"2024-02-23T05:00:00Z", 0, 0}, {"2024-02-24T05:00:00Z", 0, 0},
        {"2024-02-25T05:00:00Z", 0, 0},  {"2024-02-26T05:00:00Z", 0, 0}, {"2024-02-27T05:00:00Z", 0, 0},
        {"2024-02-28T05:00:00Z", 0, 0},  {"2024-02-29T05:00:00Z", 0, 0}, {"2024-03-01T05:00:00Z", 0, 0},
        {"2024-03-02T05:00:00Z", 0, 0},  {"2024-03-03T05:00:00Z", 0, 0}, {"2024-03-04T05:00:00Z", 0, 0},
        {"2024-03-05T05:00:00Z", 0, 0},  {"2024-03-06T05:00:00Z", 0, 0}, {"2024-03-07T05:00:00Z", 0, 0},
        {"2024-03-08T05:00:00Z", 0, 0},  {"2024-03-09T05:00:00Z", 0, 0}, {"2024-03-10T05:00:00Z", 1, 3600},
        {"2024-03-11T04:00:00Z", 0, 0},  {"2024-03-12T04:00:00Z", 0, 0}, {"2024-03-13T04:00:00Z", 0, 0},
        {"2024-03-14T04:00:00Z", 0, 0},  {"2024-03-15T04:00:00Z", 1, 3600}, {"2024-03-16T04:00:00Z", 0, 0},
        {"2024-03-17T04:00:00Z", 0, 0},  {"2024-03-18T04:00:00Z", 0, 0}, {"2024-03-19T04:00:00Z", 1, 90},
        {"2024-03-20T04:00:00Z", 1, 30},
    };
    ASSERT_EQ(s.activity.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].day);
        EXPECT_EQ(s.activity[i].day, at(expected[i].day));
        EXPECT_EQ(s.activity[i].count, expected[i].count);
        EXPECT_DOUBLE_EQ(s.activity[i].duration, expected[i].duration);
    }
    // One meeting on each of 22 February and 10, 15, 19 and 20 March, so the count of meetings and
    // the count of active days agree.
    EXPECT_EQ(s.recentRecordingCount(), 5);
    EXPECT_EQ(s.recentActiveDays(), 5);
}

TEST_F(DashboardFixture, TheCalendarDecidesTheDays) {
    // Seen from UTC, the late call of the 19th belongs to the 20th.
    auto utc = calendarIn("UTC");
    RecordingDashboardStatistics s(meetings, trashed, now, *utc);

    ASSERT_EQ(s.activity.size(), 28u);
    EXPECT_EQ(s.activity.front().day, at("2024-02-22T00:00:00Z"));
    EXPECT_EQ(s.activity.back().day, at("2024-03-20T00:00:00Z"));
    // "Standup" with 30 seconds and "Late call" with 90 now share the last day, which leaves index
    // 26, the 19th, empty.
    EXPECT_EQ(s.activity.back().count, 2);
    EXPECT_DOUBLE_EQ(s.activity.back().duration, 120);
    EXPECT_EQ(s.activity[26].count, 0);
}

TEST(RecordingDashboardStatistics, NoMeetings) {
    auto calendar = calendarIn("Europe/Lisbon");
    RecordingDashboardStatistics s({}, {}, at("2024-05-01T09:30:00Z"), *calendar);

    EXPECT_EQ(s.recordingCount, 0);
    // With no meetings the average is 0 and not the result of dividing by zero.
    EXPECT_EQ(s.averageDuration(), 0);
    EXPECT_FALSE(s.longestRecording.has_value());
    EXPECT_EQ(s.longestDuration, 0);
    EXPECT_EQ(s.activeDays, 0);
    // The four kinds are present even when nothing has been stored.
    EXPECT_EQ(storageBytes(s), (std::vector<std::int64_t>{0, 0, 0, 0}));
    ASSERT_EQ(s.activity.size(), 28u);
    EXPECT_EQ(s.activity.back().day, at("2024-04-30T23:00:00Z")) << "midnight in Lisbon summer time";
    for (const auto& day : s.activity) {
        EXPECT_EQ(day.count, 0);
        EXPECT_EQ(day.duration, 0);
    }
}

// A segment counts towards the duration only if its start and end are finite and neither its start
// nor its duration is negative. Others are passed over one by one: in the case with a not-a-number
// start, the second segment still gives 5.
TEST(RecordingDashboardStatistics, DurationCountsOnlySegmentsWithUsableTimes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        double duration;
    };
    const std::vector<Case> cases = {
        {"no segments", {}, 0},
        {"a gap counts", {segment("microphone", 0, 30, 1), segment("microphone", 60, 30, 1)}, 90},
        {"order does not matter", {segment("microphone", 60, 30, 1), segment("microphone", 0, 30, 1)}, 90},
        {"not-a-number start", {segment("microphone", std::nan(""), 30, 1), segment("microphone", 0, 5, 1)}, 5},
        {"infinite duration", {segment("microphone", 0, inf, 1)}, 0},
        {"negative start", {segment("microphone", -1, 30, 1)}, 0},
        {"negative duration", {segment("microphone", 10, -1, 1)}, 0},
        {"negative zero counts as zero", {segment("microphone", -0.0, 12, 1)}, 12},
        {"an end beyond the largest double", {segment("microphone", huge, huge, 1)}, 0},
    };
    auto calendar = calendarIn("UTC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The meeting starts on the same UTC day as the current time and before it, so its
        // duration must also appear in the last day of the strip.
        RecordingDashboardStatistics s({meeting("m", at("2024-05-01T09:30:00Z"), c.segments)}, {},
                                       at("2024-05-01T12:00:00Z"), *calendar);
        EXPECT_EQ(s.totalDuration, c.duration);
        EXPECT_EQ(s.longestDuration, c.duration);
        EXPECT_EQ(s.activity.back().duration, c.duration);
        // Each segment in the table has a size of one byte, so the sum equals their number.
        EXPECT_EQ(s.mediaBytes, static_cast<std::int64_t>(c.segments.size())) << "bytes count either way";
    }
}

TEST(RecordingDashboardStatistics, SumsStopAtTheLargestValue) {
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const double huge = std::numeric_limits<double>::max();
    auto calendar = calendarIn("UTC");
    std::vector<Meeting> meetings = {
        meeting("a", at("2024-05-01T09:30:00Z"), {segment("meeting_view", 0, huge, largest)}),
        meeting("b", at("2024-05-01T10:30:00Z"), {segment("meeting_view", 0, huge, largest)}),
    };

    // The same list serves as library and Trash, so both byte sums reach the limit.
    RecordingDashboardStatistics s(meetings, meetings, at("2024-05-01T12:00:00Z"), *calendar);

    // Plain addition would give infinity here, and for the integer byte counts below it would be
    // undefined behaviour.
    EXPECT_EQ(s.totalDuration, huge);
    EXPECT_EQ(s.activity.back().duration, huge);
    EXPECT_EQ(s.mediaBytes, largest);
    EXPECT_EQ(s.storage[0].bytes, largest);
    EXPECT_EQ(s.trashBytes, largest);
    EXPECT_EQ(s.longestRecording->title(), "a");
}

// Where the clocks go forward at midnight, the day begins at 01:00; a
// meeting of the previous day must still land on its own day.
TEST(RecordingDashboardStatistics, DaysWhoseMidnightDoesNotExist) {
    auto saoPaulo = calendarIn("America/Sao_Paulo");
    std::vector<Meeting> meetings = {
        meeting("before", at("2018-11-03T13:00:00Z"), {segment("microphone", 0, 60, 1)}), // 10:00 on the 3rd
        meeting("after", at("2018-11-04T05:00:00Z"), {segment("microphone", 0, 30, 1)}),  // 03:00 on the 4th
    };

    RecordingDashboardStatistics s(meetings, {}, at("2018-11-04T15:00:00Z"), *saoPaulo);

    ASSERT_EQ(s.activity.size(), 28u);
    // The clocks went from UTC-3 to UTC-2, so 01:00 local is 03:00 UTC. Midnight on the 3rd, still
    // at UTC-3, is 03:00 UTC as well.
    EXPECT_EQ(s.activity[27].day, at("2018-11-04T03:00:00Z")) << "01:00 summer time, the first moment of the day";
    EXPECT_EQ(s.activity[26].day, at("2018-11-03T03:00:00Z"));
    EXPECT_EQ(s.activity[27].count, 1);
    EXPECT_EQ(s.activity[26].count, 1);
    EXPECT_EQ(s.activity[26].duration, 60);
    EXPECT_EQ(s.recentRecordingCount(), 2);
}

// The match is exact, capitals included. `microphone` is the kind of a source and not the text of
// a media kind, which is `microphones`.
TEST(RecordingDashboardStatistics, MediaKindTexts) {
    struct Case {
        const char* text;
        std::optional<MediaKind> kind;
    };
    const std::vector<Case> cases = {
        {"video", MediaKind::video},
        {"applicationAudio", MediaKind::applicationAudio},
        {"microphones", MediaKind::microphones},
        {"other", MediaKind::other},
        {"microphone", std::nullopt},
        {"Video", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseMediaKind(c.text), c.kind);
        // Texts that are refused have no kind to print, so the way back is checked for the
        // accepted ones only.
        if (c.kind) {
            EXPECT_EQ(toString(*c.kind), c.text);
        }
    }
}

} // namespace
} // namespace mirvak
