#pragma once

#include "MirvakCore/detection/CaptureLeaseStore.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/SpeakerCaptureLease.h"

namespace mirvak {

// Reads and writes `speaker-recording.json` in the inbox root. Refuses with
// "Speaker lease must not be a symlink", "Invalid speaker lease file" and
// "Invalid speaker recording lease".
class SpeakerLeaseStore : public CaptureLeaseStore<SpeakerCaptureLease> {
public:
    explicit SpeakerLeaseStore(DetectionInbox inbox);
};

} // namespace mirvak
