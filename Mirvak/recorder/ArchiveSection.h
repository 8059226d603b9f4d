#pragma once

#include <string>

namespace mirvak {

// The section of the archive browser on screen. A collection carries its
// id, an Explore page its feature name; the others carry nothing.
struct ArchiveSection {
    enum class Kind { collection, explore, dashboard, meetings, trash, collections, actionItems, weeklyDigest };
    Kind kind = Kind::meetings;
    std::string payload;

    bool operator==(const ArchiveSection&) const = default;
};

} // namespace mirvak
