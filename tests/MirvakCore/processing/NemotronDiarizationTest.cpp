/*
 * Checks how NemotronDiarization's FrameThreshold turns rows of speaker probabilities into timed
 * turns. Rows are fed in by append, which may be called repeatedly and keeps open stretches
 * between calls; turns lists what has closed so far, and finish gives the sorted result.
 */
#include "MirvakCore/processing/NemotronDiarization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using FrameThreshold = NemotronDiarization::FrameThreshold;

TEST(FrameThreshold, TurnsFromRowsOfProbabilities) {
    // name, speakers, duration, rows (one vector per append), expected turns
    struct Case {
        std::string name;
        std::int64_t speakers;
        double duration;
        std::vector<std::vector<float>> appends;
        std::vector<SpeakerTurn> turns;
    };
    // In the case lasting 0.015 s, three active frames would end at 0.03 and are cut to 0.015. In
    // the one lasting 0.02 s, speech starts in frame 2, exactly at the end, so no turn is left.
    const std::vector<Case> cases{
        {"two speakers sorted by start", 2, 0.05, {{0.9f, 0.1f, 0.9f, 0.6f, 0.2f, 0.6f}},
         {{0, 0, 0.02}, {1, 0.01, 0.03}}},
        {"exactly one half closes", 1, 1, {{0.9f, 0.5f, 0.51f}}, {{0, 0, 0.01}, {0, 0.02, 0.03}}},
        {"a stretch may span appends", 1, 1, {{0.9f, 0.9f}, {}, {0.9f, 0.1f}}, {{0, 0, 0.03}}},
        {"the end is held at the duration", 1, 0.015, {{0.9f, 0.9f, 0.9f}}, {{0, 0, 0.015}}},
        {"a stretch opening at the duration yields nothing", 1, 0.02, {{0.1f, 0.1f, 0.9f, 0.9f}}, {}},
        {"equal starts: smaller speaker first", 3, 1, {{0.0f, 0.9f, 0.9f, 0.0f, 0.1f, 0.1f}},
         {{1, 0, 0.01}, {2, 0, 0.01}}},
        {"no speakers", 0, 1, {{}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameThreshold threshold(c.speakers, c.duration);
        std::int64_t frames = 0;
        for (const auto& rows : c.appends) {
            // The row count is the number of values divided by the speakers; zero speakers are
            // handled apart to avoid the division.
            const std::int64_t count = c.speakers == 0 ? 0 : static_cast<std::int64_t>(rows.size()) / c.speakers;
            threshold.append(rows, count);
            frames += count;
        }
        EXPECT_EQ(threshold.frame(), frames);
        EXPECT_EQ(threshold.finish(), c.turns);
    }
}

TEST(FrameThreshold, ClosedTurnsAreKeptInClosingOrder) {
    FrameThreshold threshold(2, 10);
    threshold.append({0.9f, 0.9f, 0.9f, 0.1f, 0.1f, 0.1f}, 3);
    // Speaker 1 stops one frame earlier and is listed first; only finish sorts by start and
    // speaker.
    ASSERT_EQ(threshold.turns(), (std::vector<SpeakerTurn>{{1, 0, 0.01}, {0, 0, 0.02}}));
    threshold.append({}, 0);
    EXPECT_EQ(threshold.frame(), 3);
    EXPECT_EQ(threshold.duration(), 10);
}

} // namespace
} // namespace mirvak
