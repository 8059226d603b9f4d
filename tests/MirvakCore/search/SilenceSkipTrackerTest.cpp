#include "MirvakCore/search/SilenceSkipTracker.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace mirvak {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

SilenceSkipPlan planWith(std::vector<SilenceSkipInterval> intervals, double duration = 60) {
    return SilenceSkipPlan{std::move(intervals), duration, {}, true};
}

// A player on a fake clock: it advances by rate × tick between
// observations, can be seeked, and seeks itself to whatever the tracker
// returns, reporting the jump with didSkip as the review's controller does.
class SimulatedPlayer {
public:
    explicit SimulatedPlayer(SilenceSkipTracker& tracker) : tracker_(tracker) {}

    double time = 0;
    float rate = 1;
    bool canSkip = true;
    std::vector<double> jumps; // every jump target, in order

    // One periodic observation after `tick` real seconds.
    std::optional<double> tick(double seconds = 0.5) {
        time += seconds * rate;
        return observe(seconds);
    }
    void seek(double to) { time = to; }
    std::optional<double> observe(double elapsed) {
        const auto target = tracker_.observe(time, elapsed, rate, canSkip);
        if (target) {
            jumps.push_back(*target);
            time = *target;
            tracker_.didSkip(*target);
        }
        return target;
    }
    void playUntil(double end, double seconds = 0.5) {
        while (time < end) {
            tick(seconds);
        }
    }

private:
    SilenceSkipTracker& tracker_;
};

TEST(SilenceSkipTracker, NaturalProgression) {
    const struct {
        const char* name;
        double from;
        double to;
        double elapsed;
        double rate;
        bool natural;
    } cases[] = {
        // name                                   from  to      elapsed rate  natural
        {"0.5 s at rate 1, within 1.05", 0, 1.04, 0.5, 1, true},
        {"0.5 s at rate 1, beyond 1.05", 0, 1.06, 0.5, 1, false},
        {"0.5 s at rate 2, within 1.8", 0, 1.79, 0.5, 2, true},
        {"0.5 s at rate 2, beyond 1.8", 0, 1.81, 0.5, 2, false},
        {"right after a seek, up to 0.75", 0, 0.75, 0, 1, true},
        {"right after a seek, beyond 0.75", 0, 0.76, 0, 1, false},
        {"NaN elapsed counts as 0", 0, 0.75, nan, 1, true},
        {"a slow rate still allows 0.75", 0, 0.75, 0.5, 0.75F, true},
        {"backward 0.01 is jitter", 10, 9.99, 0.5, 1, true},
        {"backward 0.03 is a seek", 10, 9.97, 0.5, 1, false},
        {"paused, still", 0, 0.05, 0.5, 0, true},
        {"paused, moved", 0, 0.06, 0.5, 0, false},
        {"paused, moved back", 0, -0.06, 0.5, 0, false},
        {"NaN rate counts as paused", 0, 0.04, 0.5, nan, true},
        {"negative rate counts as paused", 0, 0.5, 0.5, -1, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(SilenceSkipTracker::isNaturalProgression(item.from, item.to, item.elapsed, item.rate), item.natural);
    }
}

TEST(SilenceSkipTracker, PlayingIntoSilenceJumpsAtRatesOneAndTwo) {
    for (float rate : {1.0F, 2.0F}) {
        SCOPED_TRACE(rate);
        SilenceSkipTracker tracker(planWith({{0, 4.6}, {10.4, 30}}));
        SimulatedPlayer player(tracker);
        player.rate = rate;
        player.seek(5);
        player.observe(0);
        player.playUntil(45);
        EXPECT_EQ(player.jumps, std::vector<double>{30});
    }
}

TEST(SilenceSkipTracker, ASeekIntoSilenceIsRespectedUntilPlaybackLeavesIt) {
    SilenceSkipTracker tracker(planWith({{10.4, 30}, {40, 50}}));
    SimulatedPlayer player(tracker);
    player.seek(8);
    player.observe(0);
    player.tick(); // 8.5, speech

    player.seek(15);
    EXPECT_EQ(player.tick(), std::nullopt) << "a seek into silence suppresses it";
    EXPECT_EQ(tracker.suppressed(), (SilenceSkipInterval{10.4, 30}));
    player.playUntil(30.2);
    EXPECT_TRUE(player.jumps.empty()) << "the suppressed silence plays through";
    EXPECT_EQ(tracker.suppressed(), std::nullopt) << "leaving it ends the suppression";

    player.playUntil(45);
    EXPECT_EQ(player.jumps, std::vector<double>{50}) << "the next silence is skipped again";

    // Seek out of the first silence and play into it again: it jumps.
    player.seek(9);
    player.observe(0);
    player.playUntil(12);
    EXPECT_EQ(player.jumps, (std::vector<double>{50, 30}));
}

TEST(SilenceSkipTracker, SmallGainsFirstObservationsAndDisabledSkipping) {
    {
        SCOPED_TRACE("a jump gaining less than a quarter second is not made");
        SilenceSkipTracker tracker(planWith({{10.4, 30}}));
        tracker.observe(29.5, 0, 1, true);
        EXPECT_EQ(tracker.observe(29.9, 0.4, 1, true), std::nullopt);
    }
    {
        SCOPED_TRACE("the first observation and the first after reset never jump");
        SilenceSkipTracker tracker(planWith({{10.4, 30}}));
        EXPECT_EQ(tracker.observe(15, 0, 1, true), std::nullopt);
        EXPECT_EQ(tracker.suppressed(), std::nullopt);
        tracker.reset();
        EXPECT_EQ(tracker.observe(15.5, 0.5, 1, true), std::nullopt);
        EXPECT_EQ(tracker.observe(16, 0.5, 1, true), 30) << "the next natural step jumps";
    }
    {
        SCOPED_TRACE("a non-finite time forgets the previous one");
        SilenceSkipTracker tracker(planWith({{10.4, 30}}));
        tracker.observe(10, 0, 1, true);
        EXPECT_EQ(tracker.observe(nan, 0.5, 1, true), std::nullopt);
        EXPECT_EQ(tracker.previous(), std::nullopt);
        EXPECT_EQ(tracker.observe(10.5, 0.5, 1, true), std::nullopt);
    }
    for (const auto& [name, rate, canSkip] :
         {std::tuple{"skipping off", 1.0F, false}, std::tuple{"paused", 0.0F, true}}) {
        SCOPED_TRACE(name);
        SilenceSkipTracker tracker(planWith({{10.4, 30}}));
        tracker.observe(10.38, 0, rate, canSkip);
        EXPECT_EQ(tracker.observe(10.41, 0.5, rate, canSkip), std::nullopt) << "no jump";
        EXPECT_EQ(tracker.suppressed(), std::nullopt);
        EXPECT_EQ(tracker.observe(20, 0.5, rate, canSkip), std::nullopt);
        EXPECT_EQ(tracker.suppressed(), (SilenceSkipInterval{10.4, 30})) << "a seek still suppresses";
    }
    {
        SCOPED_TRACE("a small backward step inside silence is a seek");
        SilenceSkipTracker tracker(planWith({{10.4, 30}}));
        tracker.observe(15, 0, 1, false);
        tracker.observe(14.97, 0.5, 1, true);
        EXPECT_EQ(tracker.suppressed(), (SilenceSkipInterval{10.4, 30}));
    }
}

TEST(SilenceSkipTracker, DidSkipIsNotTakenForASeek) {
    SilenceSkipTracker tracker(planWith({{10.4, 30}, {30.5, 40}}));
    tracker.observe(10, 0, 1, true);
    ASSERT_EQ(tracker.observe(10.5, 0.5, 1, true), 30);
    tracker.didSkip(30);
    EXPECT_EQ(tracker.observe(30.5, 0.5, 1, true), 40) << "playing on from the jump target counts as natural";
    tracker.didSkip(nan);
    EXPECT_EQ(tracker.previous(), std::nullopt);
}

TEST(SilenceSkipTracker, ReplacingThePlanMidSilence) {
    const SilenceSkipPlan first = planWith({{10.4, 30}});
    {
        SCOPED_TRACE("the suppression follows the interval that still holds the playhead");
        SilenceSkipTracker tracker(first);
        SimulatedPlayer player(tracker);
        player.seek(5);
        player.observe(0);
        player.seek(15);
        player.tick();
        ASSERT_EQ(tracker.suppressed(), (SilenceSkipInterval{10.4, 30}));
        tracker.setPlan(planWith({{12, 25}}));
        EXPECT_EQ(tracker.suppressed(), (SilenceSkipInterval{12, 25}));
        player.playUntil(40);
        EXPECT_TRUE(player.jumps.empty());
    }
    {
        SCOPED_TRACE("a plan without silence at the playhead ends the suppression");
        SilenceSkipTracker tracker(first);
        tracker.observe(5, 0, 1, true);
        tracker.observe(15, 0.5, 1, true);
        tracker.setPlan(planWith({{20, 25}}));
        EXPECT_EQ(tracker.suppressed(), std::nullopt);
        EXPECT_EQ(tracker.previous(), 15);
    }
    {
        SCOPED_TRACE("a new plan mid-silence without suppression jumps to the new end");
        SilenceSkipTracker tracker(planWith({}));
        SimulatedPlayer player(tracker);
        player.seek(10);
        player.observe(0);
        player.playUntil(15);
        EXPECT_TRUE(player.jumps.empty());
        tracker.setPlan(planWith({{10.4, 22}}));
        player.tick();
        EXPECT_EQ(player.jumps, std::vector<double>{22});
    }
}

} // namespace
} // namespace mirvak
