/*
 * Carries a moment's play state, toggle and open requests to the recorder store, or to the clip
 * player it reaches through the store. It keeps no state, so each call works on what the store
 * holds at that moment.
 */
#include "Mirvak/explore-views/ExploreMomentActions.h"

#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/explore/ExploreMoment.h"

#include <algorithm>

namespace mirvak {

ExploreClipPlayer& ExploreMomentActions::player(RecorderStore& store) {
    return store.explore().player();
}

ExploreClipPlayer::State ExploreMomentActions::state(RecorderStore& store, const ExploreMoment& moment) {
    return player(store).state(moment);
}

void ExploreMomentActions::toggle(RecorderStore& store, const ExploreMoment& moment) {
    const std::vector<ArchiveEntry>& entries = store.entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const ArchiveEntry& entry) { return entry.id() == moment.meetingID; });
    // A meeting missing from the entries goes to the player as null. Otherwise the pointer leads
    // into the store's own vector, not to a copy.
    player(store).toggle(moment, found == entries.end() ? nullptr : &*found, store.isRecording());
}

void ExploreMomentActions::open(RecorderStore& store, const ExploreMoment& moment) {
    store.openExploreMoment(moment.meetingID, moment.sourceID, moment.offset);
}

} // namespace mirvak
