#pragma once

#include "MirvakCore/detection/ChatCaptureLease.h"
#include "MirvakCore/detection/CaptureLeaseFile.h"
#include "MirvakCore/detection/DetectionInbox.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mirvak {

// Reads and writes `chat-recording.json` in the inbox root.
class ChatLeaseStore {
public:
    explicit ChatLeaseStore(DetectionInbox inbox);

    std::filesystem::path file() const { return file_.file(); }

    // Validates, prepares the inbox and replaces the lease atomically
    // (compact JSON, slashes escaped, mode 0600).
    void publish(const ChatCaptureLease& lease) const;

    // The stored lease when `hostTime` is finite and lies in
    // [renewedAt, expiresAt); nothing when there is no file or the lease is
    // not current. Throws "Chat lease must not be a symlink", "Invalid
    // chat lease file" (not a regular file, or over 8,192 bytes), "Invalid
    // chat recording lease", and read or decoding errors.
    std::optional<ChatCaptureLease> load(double hostTime) const;

    // Removes the lease when it holds `epoch`. A missing, unreadable,
    // oversized or undecodable file, or one of another epoch, stays and is
    // no error; links throw.
    void clear(const std::string& epoch) const;

private:
    CaptureLeaseFile file_;
};

} // namespace mirvak
