#pragma once

#include "MirvakCore/detection/DetectionInbox.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The file handling the chat and speaker capture leases share: one small
// JSON file in the inbox root, written by the application and read by any
// number of hosts, without a lock. Each lease store names its file and
// gives its own messages.
// The rules both leases share: an absolute directory, UUID texts for the
// meeting and the epoch, a "browser:" channel of at most 240 bytes, a
// provider meeting id of 1…200 bytes, a window id of 0 or more, and finite
// times with 0 <= hostStart <= captureStart <= renewedAt < expiresAt <=
// renewedAt + 5.
bool captureLeaseRulesHold(const std::filesystem::path& directory, const std::string& meetingID,
                           const std::string& epoch, const std::string& channelID,
                           const std::string& providerMeetingID, std::int64_t browserWindowID, double hostStart,
                           double captureStart, double renewedAt, double expiresAt);

// Whether a lease renewed at `renewedAt` holds at `hostTime`: finite and in
// [renewedAt, expiresAt).
bool leaseIsCurrent(double renewedAt, double expiresAt, double hostTime);

class CaptureLeaseFile {
public:
    // Readers refuse a lease file larger than this.
    static constexpr std::size_t sizeLimit = 8192;

    struct Messages {
        const char* symlink;     // "… lease must not be a symlink"
        const char* invalidFile; // "Invalid … lease file"
    };

    CaptureLeaseFile(DetectionInbox inbox, std::string fileName, Messages messages);

    const DetectionInbox& inbox() const { return inbox_; }
    std::filesystem::path file() const { return inbox_.root() / fileName_; }

    // Prepares the inbox, refuses links, writes `text` atomically and sets
    // mode 0600 (a failure there comes after the new file is in place).
    void publish(std::string_view text) const;

    // The file's text; nothing when no file exists. Links at the root or
    // the file throw `messages.symlink`; anything but a regular file of at
    // most `sizeLimit` bytes (a FIFO or folder swapped in included) throws
    // `messages.invalidFile`, without ever blocking; other read failures
    // throw `PosixError`.
    std::optional<std::string> load() const;

    // The file's text for `clear`: nothing when it is missing, unreadable,
    // not a regular file or too large. Links throw `messages.symlink`.
    std::optional<std::string> loadForClear() const;

    // Removes the file; a missing one is no error.
    void remove() const;

private:
    void rejectSymlinks() const;

    DetectionInbox inbox_;
    std::string fileName_;
    Messages messages_;
};

} // namespace mirvak
