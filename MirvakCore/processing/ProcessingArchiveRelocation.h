#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

class Meeting;

// Carries the processing state of a library to a new root.
//
// Every queued job's request names its meeting folder by absolute path
// (ProcessingPlanner). When a library moves, its preparation works on a
// staging copy that is to serve at the destination root; `prepare` rewrites
// each request in that copy to name the meeting's destination folder and
// leaves a location marker (`.mirvak-processing-location.json`) in every
// meeting folder, recording where the folder now lies and the folder its
// processing identity came from (its first location, kept across further
// moves). Planners copy the marker's identity into every new request
// (`provenance`), and reconciling accepts a stored request only when its
// identity matches the marker, so jobs keep their ids across the move.
//
// All operations are synchronous on the calling thread and take no lock;
// `prepare` expects the staging copy to itself. Refusals are
// `CatalogError::invalid`; file-system and decoding errors pass through.
struct ProcessingArchiveRelocation {
    static constexpr std::string_view markerName = ".mirvak-processing-location.json";
    static constexpr std::string_view restoreMarkerName = ".mirvak-restore.json";
    static constexpr std::int64_t markerVersion = 1;
    static constexpr std::uintmax_t maximumMarkerBytes = 16384;

    // The location marker of one meeting folder; all keys required.
    struct Provenance {
        std::int64_t version = markerVersion;
        std::string meetingID;
        std::string directory;         // the folder where the marker is to be read
        std::string identityDirectory; // the meeting's folder before its first move

        static Provenance fromJSON(const nlohmann::json& json);
        bool operator==(const Provenance&) const = default;
    };

    // Rewrites the requests of every meeting of the staging copy from the
    // legacy root to the destination root and writes every meeting folder's
    // marker, in the order the walk finds their manifests. Writes only
    // inside the staging copy; stops at the first failure, leaving what it
    // rewrote so far. Refuses roots that are not absolute or not distinct,
    // a staging copy that holds a symbolic link anywhere, and requests that
    // name another folder, meeting or identity than the legacy folder's.
    // A copy prepared once fails a second time: its markers and requests
    // already name the destination.
    static void prepare(const std::filesystem::path& stagingRoot, const std::filesystem::path& legacyRoot,
                        const std::filesystem::path& destinationRoot);

    // The marker in `folder`, checked to belong to `meetingID` and to name
    // `location`; none when the folder has no marker. A marker that is a
    // link, not a regular file or larger than 16 KiB, or that names another
    // meeting, version or place, is refused.
    static std::optional<Provenance> provenance(const std::filesystem::path& folder,
                                                const std::filesystem::path& location, std::string_view meetingID);

    // The meeting folder's path below `root`, components joined with "/";
    // for a trashed meeting (".trash/<name>") the place it is to be restored
    // to, from its restore marker or, without one, the folder the archive
    // would make for it.
    static std::string identityDirectory(const std::filesystem::path& folder, const std::filesystem::path& root,
                                         const Meeting& meeting);
};

void to_json(nlohmann::json& json, const ProcessingArchiveRelocation::Provenance& provenance);

} // namespace mirvak
