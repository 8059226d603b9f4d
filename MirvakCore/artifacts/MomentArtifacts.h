#pragma once

#include "MirvakCore/artifacts/MomentMarker.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The marked moments of one meeting: `moments.json` directly in its folder,
// {schemaVersion 1, meetingID, moments [{id, note, offset, title}]}, read
// and written whole and validated on both paths. Keeps no state; callers
// serialise writes of one meeting.
//
// Errors are `CatalogError::invalid`:
// - "The moments file must remain inside its meeting folder." when the
//   name resolves outside the folder (a symbolic link, for example);
// - "The moments file is invalid or belongs to another meeting." for a
//   schema version other than 1, an empty or other meeting id, more than
//   100,000 moments or a repeated moment id;
// - the invalid-moment message of `MomentMarker::validate()`.
// Read, decoding and write errors pass through as they come.
class MomentArtifacts {
public:
    MomentArtifacts() = delete;

    static constexpr std::string_view fileName = "moments.json";

    // The moments sorted by offset, equal offsets by id; empty, creating
    // nothing, when the meeting has no moments file yet.
    static std::vector<MomentMarker> load(const std::filesystem::path& folder, const std::string& meetingID);
    // The moments of a moments document already read (by a caller that
    // opened the file itself), validated and sorted as `load` does.
    static std::vector<MomentMarker> decode(const nlohmann::json& document, const std::string& meetingID);
    // Replaces the file atomically with the moments in the given order; an
    // invalid list leaves the old file untouched.
    static void save(const std::vector<MomentMarker>& moments, const std::filesystem::path& folder,
                     const std::string& meetingID);
};

} // namespace mirvak
