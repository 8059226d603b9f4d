/*
 * Checks that each playback request made is distinct, even when its arguments equal those of an
 * earlier one.
 */
#include "Mirvak/catalog/PlaybackRequest.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(PlaybackRequestTest, TwoRequestsForTheSamePlaceAreDifferentRequests) {
    const PlaybackRequest first = PlaybackRequest::make("M1", "mic/main", 12.5);
    const PlaybackRequest second = PlaybackRequest::make("M1", "mic/main", 12.5);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, first);
    // A copy keeps the identity, so only the changed start sets it apart.
    PlaybackRequest copy = first;
    copy.start = 13;
    EXPECT_NE(copy, first);
}

} // namespace
} // namespace mirvak
