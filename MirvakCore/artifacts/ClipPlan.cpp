/*
 * Picks tracks by role in one pass over the plan, returning pointers into `tracks` rather than
 * copies.
 */
#include "MirvakCore/artifacts/ClipPlan.h"

namespace mirvak {

const ClipTrackPlan* ClipPlan::videoTrack() const {
    for (const ClipTrackPlan& track : tracks) {
        if (track.role == ClipTrackRole::video) {
            return &track;
        }
    }
    return nullptr;
}

// The pointers hold only while the plan lives and its `tracks` is not altered.
std::vector<const ClipTrackPlan*> ClipPlan::audioTracks() const {
    std::vector<const ClipTrackPlan*> audio;
    for (const ClipTrackPlan& track : tracks) {
        if (track.role != ClipTrackRole::video) {
            audio.push_back(&track);
        }
    }
    return audio;
}

} // namespace mirvak
