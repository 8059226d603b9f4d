#pragma once

#include "MirvakCore/detection/CaptureLeaseFile.h"
#include "MirvakCore/detection/DetectionInbox.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mirvak {

// Reads and writes one capture lease file in the inbox root: what the chat
// and speaker lease stores share. `Lease` is a `CaptureLease`, or one that
// adds keys of its own, with `fromJSON` and `to_json`.
template <class Lease>
class CaptureLeaseStore {
public:
    // What a store names: its file and its refusals.
    struct Texts {
        const char* fileName;     // "…-recording.json"
        const char* symlink;      // "… lease must not be a symlink"
        const char* invalidFile;  // "Invalid … lease file"
        const char* invalidLease; // "Invalid … recording lease"
    };

    std::filesystem::path file() const { return file_.file(); }

    // Validates, prepares the inbox and replaces the lease atomically
    // (compact JSON, slashes escaped, mode 0600). A lease whose rules do not
    // hold throws `texts.invalidLease`.
    void publish(const Lease& lease) const;

    // The stored lease when `hostTime` is finite and lies in
    // [renewedAt, expiresAt); nothing when there is no file or the lease is
    // not current. Throws `texts.symlink`, `texts.invalidFile` (not a
    // regular file, or over 8,192 bytes), `texts.invalidLease`, and read or
    // decoding errors.
    std::optional<Lease> load(double hostTime) const;

    // Removes the lease when it holds `epoch`. A missing, unreadable,
    // oversized or undecodable file, or one of another epoch, stays and is
    // no error; links throw.
    void clear(const std::string& epoch) const;

protected:
    CaptureLeaseStore(DetectionInbox inbox, const Texts& texts);

private:
    void validate(const Lease& lease) const;

    CaptureLeaseFile file_;
    const char* invalidLease_;
};

} // namespace mirvak
