#include "Mirvak/platform/AudioMixBus.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirvak {
namespace {

TEST(AudioMixBus, PlacesEachStreamAtItsPositionAndFillsTheRestWithSilence) {
    AudioMixBus bus(1, 1000, 100);
    const std::vector<float> a{0.1f, 0.2f, 0.3f};
    const std::vector<float> b{0.5f, 0.5f};
    EXPECT_EQ(bus.add(1002, a.data(), 3), 0);
    EXPECT_EQ(bus.add(1003, b.data(), 2), 0);
    EXPECT_EQ(bus.take(6), (std::vector<float>{0, 0, 0.1f, 0.7f, 0.8f, 0}));
    EXPECT_EQ(bus.readPosition(), 1006);
    // Taken frames are cleared for the next turn of the ring.
    EXPECT_EQ(bus.take(100), std::vector<float>(100, 0.0f));
}

TEST(AudioMixBus, DropsLateFramesAndFramesBeyondItsCapacity) {
    AudioMixBus bus(2, 0, 4);
    bus.take(2);
    const std::vector<float> frames{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    // Positions 0 and 1 were taken already; 6 and 7 lie beyond the four
    // frames ahead of the reader.
    EXPECT_EQ(bus.add(0, frames.data(), 6), 2);
    EXPECT_EQ(bus.take(4), (std::vector<float>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(bus.take(2), (std::vector<float>{0, 0, 0, 0}));
}

TEST(AudioMixBus, ClipsTheMixToFullScale) {
    AudioMixBus bus(1, 0, 8);
    const std::vector<float> loud{0.8f, -0.8f};
    bus.add(0, loud.data(), 2);
    bus.add(0, loud.data(), 2);
    EXPECT_EQ(bus.take(2), (std::vector<float>{1.0f, -1.0f}));
}

} // namespace
} // namespace mirvak
