#pragma once

#include "Mirvak/explore/ExploreFeature.h"

#include <string>

namespace mirvak {

// The section of the archive browser on screen. A collection carries its
// id (`payload`), an Explore page its feature; the others carry nothing.
// Two sections are equal when their kind and that payload are.
struct ArchiveSection {
    enum class Kind { collection,
                      explore,
                      dashboard,
                      meetings,
                      trash,
                      collections,
                      actionItems,
                      weeklyDigest };
    Kind kind = Kind::meetings;
    std::string payload;
    ExploreFeature feature = ExploreFeature::people;

    static ArchiveSection of(Kind kind) { return ArchiveSection{kind, {}, ExploreFeature::people}; }
    static ArchiveSection collection(std::string id) {
        return ArchiveSection{Kind::collection, std::move(id), ExploreFeature::people};
    }
    static ArchiveSection explore(ExploreFeature feature) { return ArchiveSection{Kind::explore, {}, feature}; }

    bool operator==(const ArchiveSection&) const = default;
};

} // namespace mirvak
