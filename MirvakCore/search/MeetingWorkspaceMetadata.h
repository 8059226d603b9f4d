#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// How the user organised one meeting besides collections: favourite,
// marked for later review, and its tags (kept normalised and sorted by the
// workspace document that stores the record).
struct MeetingWorkspaceMetadata {
    bool isFavorite = false;
    bool reviewLater = false;
    std::vector<std::string> tags;

    bool operator==(const MeetingWorkspaceMetadata&) const = default;

    // Neither favourite nor marked, and no tags.
    bool isEmpty() const { return !isFavorite && !reviewLater && tags.empty(); }

    // JSON object {isFavorite, reviewLater, tags}, every key required.
    static MeetingWorkspaceMetadata fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
