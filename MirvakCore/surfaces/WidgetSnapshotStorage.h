#pragma once

#include "MirvakCore/surfaces/RecorderWidgetSnapshot.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace mirvak {

// The widget snapshot file `recorder-status.json` in the folder the
// application and the widget program share. The application is the only
// writer; the widget only reads. The file is one compact JSON object of at
// most `maximumBytes`, replaced whole on every write, so a reader sees the
// previous file or the new one, never a mixture; the reader takes no lock.
struct WidgetSnapshotStorage {
    static constexpr std::int64_t maximumBytes = 32768;
    static constexpr const char* fileName = "recorder-status.json";

    std::filesystem::path fileURL;

    // `container`/recorder-status.json.
    explicit WidgetSnapshotStorage(const std::filesystem::path& container);

    // The shared container: $XDG_DATA_HOME/Mirvak/Shared, looked up from the
    // environment on each call. None when that folder cannot be an absolute
    // path.
    static std::optional<WidgetSnapshotStorage> shared();

    // Writes the snapshot:
    // 1. encodes it (a value JSON cannot hold, such as a non-finite date,
    //    throws json::EncodingError);
    // 2. refuses more than 32,768 bytes with WidgetSnapshotError, writing
    //    nothing (exactly 32,768 is accepted);
    // 3. creates the container folder and its parents (PosixError on
    //    failure);
    // 4. replaces the file atomically (PosixError on failure).
    // The previous file stays intact on every failure.
    void write(const RecorderWidgetSnapshot& snapshot) const;

    // The stored snapshot exactly as written, or
    // `RecorderWidgetSnapshot::unavailable()` when the file is missing,
    // unreadable, not a regular file, larger than 32,768 bytes (checked
    // before it is opened and again after reading), malformed, of another
    // version, holding more than 8 meetings or a non-finite elapsed time.
    // Never throws and reports nothing.
    RecorderWidgetSnapshot read() const;
};

} // namespace mirvak
