#pragma once

#include "Mirvak/cloud/CloudPreparedPackage.h"
#include "Mirvak/cloud/CloudStorageDestination.h"
#include "Mirvak/cloud/CloudUploadCheckpoint.h"
#include "Mirvak/cloud/CloudUploadPhase.h"
#include "Mirvak/cloud/CloudUploadReceipt.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One request to back up one meeting to one destination. The fields up to
// `createdAt` are fixed when the queue creates the job; the rest change
// while it runs. `id` is the job's identity; it and `meetingID` are UUID
// texts (new ones upper case, lower case read as written).
struct CloudUploadJob {
    std::string id;
    std::string meetingID;
    std::string meetingTitle;
    std::filesystem::path source; // the meeting's folder in the library
    CloudStorageDestination destination = CloudStorageDestination::iCloudDrive;
    std::optional<std::string> folderBookmark; // synced-folder jobs: the folder chosen at creation
    std::optional<std::string> accountID;      // Google Drive jobs: the connection in use at creation
    Date createdAt;
    CloudUploadPhase phase = CloudUploadPhase::pending;
    std::optional<CloudPreparedPackage> package;
    CloudUploadCheckpoint checkpoint;
    std::optional<CloudUploadReceipt> receipt;
    std::int64_t attempts = 0;
    std::optional<Date> retryAt;
    std::optional<std::string> problem; // what the user reads about the latest problem

    // The one-line status the views show; the problem and progress are not
    // part of it.
    std::string statusText() const;

    // Strict reading: a missing or mistyped required member, an unknown raw
    // value (letter case included) or a bad URL or Base64 text throws
    // `json::DecodingError`. Null optionals are absent; unknown members are
    // ignored. The form of the identifiers is a rule of the whole file
    // (`CloudUploadState`).
    static CloudUploadJob fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const CloudUploadJob&) const = default;
};

} // namespace mirvak
