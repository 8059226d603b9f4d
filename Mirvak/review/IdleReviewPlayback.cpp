#include "Mirvak/review/IdleReviewPlayback.h"

namespace mirvak {

void IdleReviewPlayback::selectMicrophone(const std::string& sourceID) {
    if (sourceID == microphone_) {
        return;
    }
    microphone_ = sourceID;
    emit changed();
}

void IdleReviewPlayback::activate(const ArchiveEntry& entry, PlaybackPositionStore*,
                                  const std::optional<PlaybackRequest>&, const std::optional<MomentReviewRequest>&) {
    // The microphone the meeting was recorded with, as a player would mix
    // it in.
    microphone_.clear();
    if (entry.meeting.primaryMic) {
        for (const Source& source : entry.meeting.sources) {
            if (source.id == *entry.meeting.primaryMic && source.kind == "microphone") {
                microphone_ = source.id;
            }
        }
    }
    emit changed();
}

} // namespace mirvak
