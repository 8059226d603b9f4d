/*
 * Checks how PlaybackSpeed maps a requested rate to a fixed ladder of speeds, to the next step up
 * or down, and to a label. A table covers invalid, in-between and out-of-range rates, and a second
 * test walks the ladder itself.
 */
#include "MirvakCore/search/PlaybackSpeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct SpeedCase {
    const char* name;
    float rate;
    float nearest;
    float faster;
    float slower;
    const char* label;
};

// A rate is first snapped to the ladder, and faster and slower move from there: 1.2 snaps to 1.25,
// so faster gives 1.5, not 1.25. A tie goes to the slower step, as 0.875 does to 0.75. Zero,
// negative and non-finite rates become 1, while a positive rate, however small, clamps to 0.75.
TEST(PlaybackSpeed, Table) {
    const std::vector<SpeedCase> cases = {
        // name                        rate      nearest faster slower label
        {"NaN is normal", nan, 1, 1.25F, 0.75F, "1×"},
        {"infinity is normal", infinity, 1, 1.25F, 0.75F, "1×"},
        {"zero is normal", 0, 1, 1.25F, 0.75F, "1×"},
        {"negative zero is normal", -0.0F, 1, 1.25F, 0.75F, "1×"},
        {"negative is normal", -1, 1, 1.25F, 0.75F, "1×"},
        {"tiny positive clamps low", std::numeric_limits<float>::denorm_min(), 0.75F, 1, 0.75F, "0.75×"},
        {"below the ladder clamps", 0.3F, 0.75F, 1, 0.75F, "0.75×"},
        {"halfway 0.75–1 takes slower", 0.875F, 0.75F, 1, 0.75F, "0.75×"},
        {"halfway 1–1.25 takes slower", 1.125F, 1, 1.25F, 0.75F, "1×"},
        {"1.1 snaps to 1", 1.1F, 1, 1.25F, 0.75F, "1×"},
        {"1.2 snaps to 1.25", 1.2F, 1.25F, 1.5F, 1, "1.25×"},
        {"1.3 labels 1.25", 1.3F, 1.25F, 1.5F, 1, "1.25×"},
        {"1.5", 1.5F, 1.5F, 1.75F, 1.25F, "1.5×"},
        {"1.75", 1.75F, 1.75F, 2, 1.5F, "1.75×"},
        {"2 goes straight to 2.5", 2, 2, 2.5F, 1.75F, "2×"},
        {"halfway 2–2.5 takes slower", 2.25F, 2, 2.5F, 1.75F, "2×"},
        {"2.5 is the top", 2.5F, 2.5F, 2.5F, 2, "2.5×"},
        {"100 clamps high", 100, 2.5F, 2.5F, 2, "2.5×"},
        {"0.75 is the bottom", 0.75F, 0.75F, 1, 0.75F, "0.75×"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Exact float comparison holds because the steps are multiples of a quarter, which binary
        // floats store without rounding.
        EXPECT_EQ(PlaybackSpeed::nearest(item.rate), item.nearest);
        EXPECT_EQ(PlaybackSpeed::faster(item.rate), item.faster);
        EXPECT_EQ(PlaybackSpeed::slower(item.rate), item.slower);
        EXPECT_EQ(PlaybackSpeed::label(item.rate), item.label);
    }
}

TEST(PlaybackSpeed, LadderAndLabelsOfEveryStep) {
    const std::vector<std::string> labels = {"0.75×", "1×", "1.25×", "1.5×", "1.75×", "2×", "2.5×"};
    // The sizes must agree before the loop, which indexes both lists by the number of labels.
    ASSERT_EQ(PlaybackSpeed::steps.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(PlaybackSpeed::nearest(PlaybackSpeed::steps[i]), PlaybackSpeed::steps[i]);
        EXPECT_EQ(PlaybackSpeed::label(PlaybackSpeed::steps[i]), labels[i]);
    }
    EXPECT_EQ(PlaybackSpeed::normal, 1.0F);
}

} // namespace
} // namespace mirvak
