#pragma once

#include "Mirvak/explore/ExploreClipPlayer.h"

namespace mirvak {

class RecorderStore;
struct ExploreMoment;

// What the play button, the moment row, its menu and the context card do
// with a moment, through the recorder store: its play state in the Explore
// clip player, toggling it there (with the archive entry of its meeting,
// when listed, and whether a recording runs), and opening it in the
// meeting's review.
struct ExploreMomentActions {
    static ExploreClipPlayer& player(RecorderStore& store);
    static ExploreClipPlayer::State state(RecorderStore& store, const ExploreMoment& moment);
    static void toggle(RecorderStore& store, const ExploreMoment& moment);
    static void open(RecorderStore& store, const ExploreMoment& moment);
};

} // namespace mirvak
