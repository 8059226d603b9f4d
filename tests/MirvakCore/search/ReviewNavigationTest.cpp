/*
 * Checks three parts of review playback: a repeat range between two offsets, back and forward
 * lists of points jumped from, and a short replay when playback resumes after a pause. The history
 * and the resume context carry state between calls, so their tests depend on call order, while a
 * range is settled when it is made. NaN and infinity are tried on all three.
 */
#include "MirvakCore/search/ReviewNavigationHistory.h"
#include "MirvakCore/search/ReviewRepeatRange.h"
#include "MirvakCore/search/ReviewResumeContext.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace mirvak {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct RangeCase {
    const char* name;
    double start;
    double end;
    double duration;
    bool created;
};

// A range needs a start of at least 0, an end no later than a finite, positive duration, and a
// length of at least 0.25. The two infinite values in the last row satisfy end <= duration, so
// finiteness needs a check of its own.
TEST(ReviewRepeatRange, Creation) {
    const std::vector<RangeCase> cases = {
        // name                         start  end      duration  created
        {"ordinary", 1, 5, 10, true},
        {"exactly a quarter second", 1, 1.25, 10, true},
        {"just below a quarter second", 1, 1.2499, 10, false},
        {"end at the duration", 9, 10, 10, true},
        {"end beyond the duration", 9, 10.01, 10, false},
        {"start at zero", 0, 1, 10, true},
        {"negative start", -0.1, 1, 10, false},
        {"reversed", 5, 1, 10, false},
        {"zero duration", 0, 0.5, 0, false},
        {"negative duration", 0, 0.5, -1, false},
        {"NaN duration", 0, 0.5, nan, false},
        {"infinite duration", 0, 0.5, infinity, false},
        {"NaN start", nan, 1, 10, false},
        {"infinite end", 0, infinity, infinity, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto range = ReviewRepeatRange::make(item.start, item.end, item.duration);
        ASSERT_EQ(range.has_value(), item.created);
        if (range) {
            EXPECT_EQ(range->start, item.start);
            EXPECT_EQ(range->end, item.end);
        }
    }
}

// The range is half-open: 2 is in and 4 is out. NaN fails every ordered comparison, so it counts
// as outside.
TEST(ReviewRepeatRange, ContainsIncludesAAndExcludesB) {
    const auto range = ReviewRepeatRange::make(2, 4, 10);
    ASSERT_TRUE(range);
    EXPECT_TRUE(range->contains(2));
    EXPECT_TRUE(range->contains(3.999));
    EXPECT_FALSE(range->contains(4));
    EXPECT_FALSE(range->contains(1.999));
    EXPECT_FALSE(range->contains(nan));
}

ReviewNavigationPoint at(double offset, const char* source = "mic") {
    return ReviewNavigationPoint{offset, source};
}

TEST(ReviewNavigationHistory, NearbyDeparturesOnOneTrackAreKeptOnce) {
    ReviewNavigationHistory history;
    history.recordDeparture(at(10), at(50));
    // Only 0.1 from the stored 10 on the same track, so the older point stays and this one is
    // dropped. The same offset on "app" is another place and is stored.
    history.recordDeparture(at(10.1), at(80));
    EXPECT_EQ(history.back, std::vector{at(10)});

    history.recordDeparture(at(10.1, "app"), at(80));
    EXPECT_EQ(history.back, (std::vector{at(10), at(10.1, "app")}));
}

TEST(ReviewNavigationHistory, JumpsThatGoNowhereOrHaveInvalidOffsetsChangeNothing) {
    ReviewNavigationHistory history;
    history.recordDeparture(at(10), at(20));
    const ReviewNavigationHistory before = history;
    struct Case {
        const char* name;
        ReviewNavigationPoint from;
        ReviewNavigationPoint to;
    };
    const std::vector<Case> cases = {
        {"less than a quarter second", at(30), at(30.2)},
        {"negative departure", at(-1), at(30)},
        {"NaN destination", at(30), at(nan)},
        {"infinite departure", at(infinity), at(30)},
    };
    // Going from 30 to 30.2 is under the quarter second that counts as a move. A bad offset at
    // either end rejects the whole jump.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        history.recordDeparture(item.from, item.to);
        EXPECT_EQ(history, before);
    }
    // The same offsets on two tracks are a real jump.
    history.recordDeparture(at(30, "mic"), at(30, "app"));
    EXPECT_EQ(history.back.size(), 2U);
}

TEST(ReviewNavigationHistory, KeepsTheNewestFiftyPoints) {
    ReviewNavigationHistory history;
    for (int i = 0; i < 51; ++i) {
        // Departures a second apart are not merged as nearby, so the 51 calls offer the points 0
        // to 50. The last call drops the oldest, 0, and leaves 1 to 50.
        history.recordDeparture(at(i), at(1000));
        EXPECT_LE(history.back.size(), ReviewNavigationHistory::capacity);
    }
    ASSERT_EQ(history.back.size(), 50U);
    EXPECT_EQ(history.back.front(), at(1));
    EXPECT_EQ(history.back.back(), at(50));
}

TEST(ReviewNavigationHistory, BackAndForward) {
    ReviewNavigationHistory history;
    EXPECT_EQ(history.goBack(at(5)), std::nullopt);
    EXPECT_TRUE(history.forward.empty()) << "an empty back list leaves forward alone";

    history.recordDeparture(at(10), at(100));
    history.recordDeparture(at(120), at(200));
    // Going back takes the last point of back and puts the current one at the end of forward: back
    // [10, 120] from 210 gives 120, leaving back [10] and forward [210]. Going forward does the
    // reverse, so the two lists act as stacks.
    EXPECT_EQ(history.goBack(at(210)), at(120));
    EXPECT_EQ(history.forward, std::vector{at(210)});
    EXPECT_EQ(history.goBack(at(120)), at(10));
    EXPECT_EQ(history.forward, (std::vector{at(210), at(120)}));
    EXPECT_TRUE(history.back.empty());

    EXPECT_EQ(history.goForward(at(10)), at(120));
    EXPECT_EQ(history.back, std::vector{at(10)});
    EXPECT_EQ(history.forward, std::vector{at(210)});

    // The current point would go onto the back list, so it must be valid before anything is taken
    // from forward.
    EXPECT_EQ(history.goForward(at(nan)), std::nullopt);
    EXPECT_EQ(history.forward, std::vector{at(210)}) << "an invalid current point takes nothing";

    // A new jump after going back starts a new branch.
    history.recordDeparture(at(130), at(300));
    EXPECT_TRUE(history.forward.empty());
}

TEST(ReviewNavigationHistory, ARepeatedDepartureStillClearsForward) {
    ReviewNavigationHistory history;
    history.recordDeparture(at(10), at(100));
    history.recordDeparture(at(120), at(200));
    ASSERT_TRUE(history.goBack(at(200)));
    ASSERT_EQ(history.forward.size(), 1U);
    // The departure repeats back's last point (10) and is not stored again.
    history.recordDeparture(at(10.1), at(400));
    EXPECT_EQ(history.back, std::vector{at(10)});
    EXPECT_TRUE(history.forward.empty());
}

TEST(ReviewResumeContext, ReplaysOnceAfterAPauseOfTwoSeconds) {
    struct Step {
        const char* name;
        bool playing;
        double now;
        double offset;
        double replay;
        std::optional<double> result;
    };
    const std::vector<Step> steps = {
        // name                               playing now   offset replay result
        {"playing", true, 0, 30, 5, std::nullopt},
        {"pause seen", false, 10, 30, 5, std::nullopt},
        {"still paused keeps the first time", false, 11, 30, 5, std::nullopt},
        {"resume after 1.9 s", true, 11.9, 30, 5, std::nullopt},
        {"pause again", false, 20, 31, 5, std::nullopt},
        {"resume after exactly 2 s", true, 22, 31, 5, 26},
        {"next playing observation", true, 22.5, 31.5, 5, std::nullopt},
        {"pause near the start", false, 30, 3, 5, std::nullopt},
        {"replay clamps to 0", true, 40, 3, 5, 0},
    };
    // One context runs through all the rows, so a row depends on those above it. The pause is
    // dated 10, not 11, and resuming at 11.9 is 1.9 s later, too soon. From 20 to 22 is enough: 31
    // - 5 gives 26, and the pause is used up, so 22.5 gives nothing. In the last row 3 - 5 is held
    // at 0.
    ReviewResumeContext context;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(context.observe(step.playing, step.now, step.offset, step.replay), step.result);
    }
}

TEST(ReviewResumeContext, InvalidReplayAmountsNeverReplayButResume) {
    for (double replay : {0.0, -3.0, nan, infinity}) {
        SCOPED_TRACE(replay);
        ReviewResumeContext context;
        context.observe(true, 0, 10, replay);
        // The pause from 1 to 10 is long enough to replay, so only the amount stands in the way.
        // The state must still move on to playing, or the old pause would count again later.
        context.observe(false, 1, 10, replay);
        EXPECT_EQ(context.observe(true, 10, 10, replay), std::nullopt);
        EXPECT_TRUE(context.wasPlaying);
        EXPECT_EQ(context.pausedAt, std::nullopt);
    }
}

// A new context counts as not playing, so a first pause has no playback before it and gets no
// time. Resuming 100 s later then has nothing to measure from.
TEST(ReviewResumeContext, APauseBeforeTheFirstObservationNeverReplays) {
    ReviewResumeContext context;
    EXPECT_EQ(context.observe(false, 0, 10, 5), std::nullopt);
    EXPECT_EQ(context.pausedAt, std::nullopt);
    EXPECT_EQ(context.observe(true, 100, 10, 5), std::nullopt);
}

TEST(ReviewResumeContext, InvalidObservationsAndResetReturnToIdle) {
    const struct {
        const char* name;
        double now;
        double offset;
    } cases[] = {{"NaN clock", nan, 10}, {"negative offset", 12, -1}, {"infinite offset", 12, infinity}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ReviewResumeContext context;
        context.observe(true, 0, 10, 5);
        context.observe(false, 1, 10, 5);
        // The call reports playing, yet an invalid clock or offset leaves wasPlaying false and
        // drops the pause. The valid call at 20 comes 19 s after that pause and still must not
        // replay.
        EXPECT_EQ(context.observe(true, item.now, item.offset, 5), std::nullopt);
        EXPECT_FALSE(context.wasPlaying);
        EXPECT_EQ(context.pausedAt, std::nullopt);
        EXPECT_EQ(context.observe(true, 20, 10, 5), std::nullopt) << "the pause was forgotten";
    }
    ReviewResumeContext context;
    context.observe(true, 0, 10, 5);
    context.observe(false, 1, 10, 5);
    context.reset();
    EXPECT_EQ(context.observe(true, 20, 10, 5), std::nullopt);
}

} // namespace
} // namespace mirvak
