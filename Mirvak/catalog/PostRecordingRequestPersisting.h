#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <future>
#include <optional>
#include <string>

namespace mirvak {

// Where a user's request to process one finished meeting is stored. The
// catalog service serves when no other object is supplied.
class PostRecordingRequestPersisting {
public:
    virtual ~PostRecordingRequestPersisting() = default;

    // Writes the request (with the fingerprint of the summary settings the
    // user consented to, or none) into the meeting's manifest and returns
    // the entry as stored. Runs on the persister's own executor; the
    // archive's refusals and file errors come through the future unchanged,
    // a cancelled caller gets `CancellationError` before anything is
    // written.
    virtual std::future<ArchiveEntry>
    persistPostRecordingRequest(ArchiveEntry entry, std::optional<std::string> summarySettingsFingerprint) = 0;
};

} // namespace mirvak
