/*
 * Gives the shared lease store its file name and refusal texts, which are matched by position, so
 * their order matters.
 */
#include "MirvakCore/detection/SpeakerLeaseStore.h"

namespace mirvak {

SpeakerLeaseStore::SpeakerLeaseStore(DetectionInbox inbox)
    : CaptureLeaseStore(std::move(inbox), {"speaker-recording.json", "Speaker lease must not be a symlink",
                                           "Invalid speaker lease file", "Invalid speaker recording lease"}) {}

} // namespace mirvak
