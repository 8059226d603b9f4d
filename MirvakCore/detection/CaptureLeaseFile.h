#pragma once

#include "MirvakCore/detection/DetectionInbox.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The file handling the chat and speaker capture leases share: one small
// JSON file in the inbox root, written by the application and read by any
// number of hosts, without a lock. Each lease store names its file and
// gives its own messages.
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
