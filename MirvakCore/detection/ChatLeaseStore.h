#pragma once

#include "MirvakCore/detection/CaptureLeaseStore.h"
#include "MirvakCore/detection/ChatCaptureLease.h"
#include "MirvakCore/detection/DetectionInbox.h"

namespace mirvak {

// Reads and writes `chat-recording.json` in the inbox root. Refuses with
// "Chat lease must not be a symlink", "Invalid chat lease file" and
// "Invalid chat recording lease".
class ChatLeaseStore : public CaptureLeaseStore<ChatCaptureLease> {
public:
    explicit ChatLeaseStore(DetectionInbox inbox);
};

} // namespace mirvak
