#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/detection/BrowserConnection.h"
#include "MirvakCore/detection/StoredDetection.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvak {

// The folder through which native-messaging hosts hand browser evidence and
// presence to the application:
//   events/<id>.json         one record per received packet
//   snapshots/<sha256>.json  the latest record of each evidence channel
//   presence/<browser>.json  the last extension handshake of a browser
// The capture lease files in the root belong to the lease stores.
//
// A plain value; no process locks the folder. Several hosts and the
// application use it at once, and safety comes from atomic replacement of
// every written file, unique event names, readers that skip whatever they
// cannot read or accept (without ever blocking on it: see
// `readBridgeFile`), and deletions that tolerate files already gone.
// Folders are 0700, presence files 0600, event and snapshot files get the
// process's default mode.
class DetectionInbox {
public:
    // Entries of one folder looked at per `pending` call.
    static constexpr std::size_t listingLimit = 1024;
    // Entries each folder keeps at most after a `submit`.
    static constexpr std::size_t keptEntries = 512;
    // Seconds after which `submit` prunes an entry by its modification time.
    static constexpr double pruneAge = 300;
    // Event and snapshot files must be smaller than this.
    static constexpr std::size_t recordSizeLimit = 65536;
    // Presence files may hold at most this many bytes.
    static constexpr std::size_t presenceSizeLimit = 4095;

    explicit DetectionInbox(std::filesystem::path root) : root_(std::move(root)) {}

    // The application-support folder's "Detection/Bridge".
    static const std::filesystem::path& defaultRoot();

    const std::filesystem::path& root() const { return root_; }

    // Creates root, events, snapshots and presence (with missing parents)
    // at mode 0700 and resets each one's mode to 0700. A symbolic link at
    // any of them throws "Bridge directory must not be a symlink" before
    // that folder is touched.
    void prepare() const;

    // Stores one event and the channel's snapshot (through the archive's
    // document writer), then prunes both folders. `now` is the wall clock,
    // `uptime` the host uptime. Files written before a failure stay.
    StoredDetection submit(const MeetingEvidence& evidence, Date now, double uptime) const;

    // The records received in [now - 70 s, now + 5 s] whose evidence has
    // schema 1, from events (and snapshots when asked), one per id, in id
    // order. At most `listingLimit` entries per folder are looked at;
    // entries that are not "*.json", are links, FIFOs, folders, 64 KiB or
    // larger, unreadable or undecodable are skipped and left in place.
    std::vector<StoredDetection> pending(Date now, bool includeSnapshots) const;

    // Deletes the record's event file (its snapshot stays). An id not of
    // the inbox form throws "Invalid inbox event ID"; a missing file is no
    // error.
    void acknowledge(const StoredDetection& record) const;

    // Writes the browser's presence file (compact JSON, 0600). Throws
    // "Unknown browser", "Invalid extension version" or "Browser presence
    // must not be a symlink".
    void recordBrowserConnection(std::string_view browser, std::string_view extensionVersion, Date now) const;

    // The browser's presence when current (received within [now - 70 s,
    // now + 5 s]) and sound; nothing otherwise. Throws "Unknown browser" and
    // the errors of `prepare`.
    std::optional<BrowserConnection> browserConnection(std::string_view browser, Date now) const;

    std::filesystem::path presenceURL(std::string_view browser) const;

private:
    void prune(Date now) const;

    std::filesystem::path root_;
};

} // namespace mirvak
