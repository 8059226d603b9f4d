/*
 * Binds the shared lease store to the chat lease's file name and refusal texts; all other
 * behaviour is inherited.
 */
#include "MirvakCore/detection/ChatLeaseStore.h"

namespace mirvak {

ChatLeaseStore::ChatLeaseStore(DetectionInbox inbox)
    : CaptureLeaseStore(std::move(inbox), {"chat-recording.json", "Chat lease must not be a symlink",
                                           "Invalid chat lease file", "Invalid chat recording lease"}) {}

} // namespace mirvak
