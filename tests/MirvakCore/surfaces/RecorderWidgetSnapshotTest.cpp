/*
 * Checks what a status snapshot keeps when it is made and what it shows later. make limits the
 * texts, the times and the number of meetings, and replaces titles when they are to be hidden.
 * effectiveState and timerStart then judge the stored values against a moment passed in, which the
 * tests hold fixed. WidgetMeeting normalises its own values in the same way and offers a review
 * link only for a valid identifier.
 */
#include "MirvakCore/surfaces/RecorderWidgetSnapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Snapshot = RecorderWidgetSnapshot;
using State = WidgetRecorderState;

constexpr double now = 1718028300;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

Snapshot stored(State state, double updatedAt, double elapsed = 125, std::int64_t version = 1) {
    Snapshot snapshot = Snapshot::make(Date{updatedAt}, state, elapsed, "Weekly sync", {}, true);
    // make gives version 1, so a different version is written into the field afterwards.
    snapshot.version = version;
    return snapshot;
}

// What a snapshot shows at a moment. Columns: case name, snapshot, the
// effective state, and the timer start (none: no running clock).
struct FreshnessCase {
    const char* name;
    Snapshot snapshot;
    State effective;
    std::optional<Date> timerStart;
};

TEST(RecorderWidgetSnapshotTest, TrustsRecordingAndPausedForNinetySeconds) {
    // An age of exactly 90 seconds still counts as fresh, 90.001 does not, and a date one second
    // ahead or NaN makes a recording unavailable. Idle survives any of the ages tried here, but
    // not version 2. The timer starts at updatedAt minus the elapsed time, so a recording stored
    // 90 seconds ago with 125 seconds elapsed starts 215 seconds before now. A paused recording
    // has no timer start, even when fresh.
    const std::vector<FreshnessCase> cases = {
        {"recordingJustNow", stored(State::recording, now), State::recording, Date{now - 125}},
        {"recordingAt90s", stored(State::recording, now - 90), State::recording, Date{now - 90 - 125}},
        {"recordingAt90.001s", stored(State::recording, now - 90.001), State::unavailable, std::nullopt},
        {"recordingFromTheFuture", stored(State::recording, now + 1), State::unavailable, std::nullopt},
        {"recordingUndated", stored(State::recording, nan), State::unavailable, std::nullopt},
        {"pausedAt10s", stored(State::paused, now - 10), State::paused, std::nullopt},
        {"pausedAt91s", stored(State::paused, now - 91), State::unavailable, std::nullopt},
        {"idleThreeDaysOld", stored(State::idle, now - 3 * 86400), State::idle, std::nullopt},
        {"idleFromTheDistantPast", stored(State::idle, -62135596800.0), State::idle, std::nullopt},
        {"unavailableFresh", stored(State::unavailable, now), State::unavailable, std::nullopt},
        {"fallback", Snapshot::unavailable(), State::unavailable, std::nullopt},
        {"version2Recording", stored(State::recording, now - 10, 125, 2), State::unavailable, std::nullopt},
        {"version2Idle", stored(State::idle, now - 10, 125, 2), State::unavailable, std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.snapshot.effectiveState(Date{now}), item.effective);
        EXPECT_EQ(item.snapshot.timerStart(Date{now}), item.timerStart);
    }
}

// Normalisation of the recorded time. Columns: case name, elapsed seconds
// passed, elapsed seconds kept.
struct ElapsedCase {
    const char* name;
    double given;
    double kept;
};

TEST(RecorderWidgetSnapshotTest, ClampsTheRecordedTime) {
    // NaN and infinity become 0 and not the upper limit, so a meaningless value does not show as
    // the longest possible recording. A finite value above the limit is cut to 604800.
    const std::vector<ElapsedCase> cases = {
        {"nan", nan, 0},
        {"infinite", infinity, 0},
        {"negative", -5, 0},
        {"huge", 1000000, 604800},
        {"ordinary", 125.5, 125.5},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(Snapshot::make(Date{now}, State::recording, item.given, "", {}, true).elapsedSeconds, item.kept);
    }
}

TEST(RecorderWidgetSnapshotTest, HidesEveryTitleUnlessTitlesAreShown) {
    std::vector<WidgetMeeting> meetings;
    // Nine meetings are one more than a snapshot keeps. Only the first has a processing text, to
    // show that hiding titles leaves that text in place.
    for (int i = 0; i < 9; ++i) {
        meetings.push_back(WidgetMeeting::make("m" + std::to_string(i), "Secret " + std::to_string(i), Date{now - i},
                                               60, i == 0 ? std::optional<std::string>("Transcribing") : std::nullopt));
    }
    const Snapshot hidden = Snapshot::make(Date{now}, State::idle, 0, "Board review", meetings, false);
    EXPECT_EQ(hidden.version, 1);
    EXPECT_EQ(hidden.title, "Recording");
    // The first meeting is read by index further down, so a wrong size must stop the test here.
    ASSERT_EQ(hidden.meetings.size(), 8u) << "the first eight are kept";
    for (std::size_t i = 0; i < hidden.meetings.size(); ++i) {
        EXPECT_EQ(hidden.meetings[i].id, "m" + std::to_string(i));
        EXPECT_EQ(hidden.meetings[i].title, "Meeting");
    }
    EXPECT_EQ(hidden.meetings[0].processing, std::optional<std::string>("Transcribing"));
    EXPECT_FALSE(hidden.showTitles);

    const std::string long200(200, 't');
    // The same list is passed again with titles on. Secret 3 is still there, so hiding did not
    // alter the caller's meetings, and the title of 200 letters is cut to 160.
    const Snapshot shown = Snapshot::make(Date{now}, State::idle, 0, long200, meetings, true);
    EXPECT_EQ(shown.title, std::string(160, 't'));
    EXPECT_EQ(shown.meetings[3].title, "Secret 3");
    EXPECT_TRUE(shown.showTitles);
}

TEST(RecorderWidgetSnapshotTest, NormalisesMeetingsByCharacters) {
    const std::string accented = "e\u0301"; // one character, three bytes
    std::string title;
    // 170 accented letters take 510 bytes. A cut at 160 characters leaves 480 bytes; counting
    // bytes or code points instead would keep fewer letters and could part one from its accent.
    for (int i = 0; i < 170; ++i) {
        title += accented;
    }
    const WidgetMeeting meeting =
        WidgetMeeting::make(" id ", title, Date{now}, 700000, std::string(100, 'p'));
    EXPECT_EQ(meeting.id, " id ") << "stored unchanged";
    EXPECT_EQ(meeting.title.size(), 160u * accented.size());
    EXPECT_EQ(meeting.durationSeconds, 604800);
    EXPECT_EQ(meeting.processing, std::string(80, 'p'));
    EXPECT_EQ(WidgetMeeting::make("a", "", Date{now}, nan).durationSeconds, 0);
    EXPECT_EQ(WidgetMeeting::make("a", "", Date{now}, -1).durationSeconds, 0);
    EXPECT_EQ(WidgetMeeting::make("a", "", Date{now}, 90).processing, std::nullopt);
}

// Review links of listed meetings. Columns: case name, identifier, link
// (none: the row takes no link).
struct ReviewCase {
    const char* name;
    std::string id;
    std::optional<std::string> url;
};

TEST(RecorderWidgetSnapshotTest, LinksOnlyValidIdentifiers) {
    // 124 letters and five more characters make 129, so the rows take the first 128, which drops
    // the final underscore.
    const std::string id128 = std::string(124, 'a') + "Z9-._";
    const std::vector<ReviewCase> cases = {
        {"empty", "", std::nullopt},
        {"length129", std::string(129, 'a'), std::nullopt},
        {"dot", ".", std::nullopt},
        {"dotDot", "..", std::nullopt},
        {"space", "a b", std::nullopt},
        {"nonAscii", "caf\u00e9", std::nullopt},
        {"length128", id128.substr(0, 128), "mirvak://meeting/" + id128.substr(0, 128)},
        {"uuid", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
         "mirvak://meeting/E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // make takes each identifier as given; the refusal shows only as an empty reviewURL.
        EXPECT_EQ(WidgetMeeting::make(item.id, "T", Date{now}, 1).reviewURL(), item.url);
    }
}

TEST(RecorderWidgetSnapshotTest, TheFallbackIsAnOldHiddenUnavailableSnapshot) {
    // The storage reader returns this snapshot for a file it refuses, so a change to these fields
    // also changes what it reports then.
    const Snapshot fallback = Snapshot::unavailable();
    EXPECT_EQ(fallback.version, 1);
    EXPECT_EQ(fallback.updatedAt.iso8601(), "0001-01-01T00:00:00Z");
    EXPECT_EQ(fallback.state, State::unavailable);
    EXPECT_EQ(fallback.elapsedSeconds, 0);
    EXPECT_EQ(fallback.title, "Recording");
    EXPECT_TRUE(fallback.meetings.empty());
    EXPECT_FALSE(fallback.showTitles);
    EXPECT_EQ(Snapshot::kind, "MirvakRecorder");
}

} // namespace
} // namespace mirvak
