#pragma once

#include "Mirvak/cloud/CloudStorageDestination.h"
#include "Mirvak/cloud/CloudUploadJob.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The whole persistent state of the upload queue, and the one object of
// its file `CloudUploads/queue.json`. A default-made state is the state of
// a queue that has no file yet.
struct CloudUploadState {
    // The only format version there is.
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<CloudUploadJob> jobs;                  // in the order they were added
    std::optional<std::string> folderBookmark;         // the synced folder the user chose
    std::optional<std::string> folderName;             // its name, for display
    bool folderConsent = false;                        // the user approved the first copy into it
    std::optional<std::string> googleConsentAccountID; // approval holds for this connection only
    std::set<CloudStorageDestination> automaticDestinations;
    // "<destination raw value>:<meeting id>" of every meeting automatic
    // backup has handled.
    std::set<std::string> automaticMeetingKeys;

    // Strict reading of a whole queue file: every record as its `fromJSON`
    // reads it, every member of the state required but the optional ones
    // (so `{"version":1}` is refused), and then the rules of the file:
    // version 1, no two jobs with one `id`, every job's `id` and
    // `meetingID` a UUID in canonical form (either letter case). The first
    // violation throws `json::DecodingError`; nothing is repaired or
    // skipped. Set members written twice are read once.
    static CloudUploadState fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    // The queue file's text: parsed, then read as above / written compact.
    static CloudUploadState decode(std::string_view text);
    std::string encode() const;
};

} // namespace mirvak
