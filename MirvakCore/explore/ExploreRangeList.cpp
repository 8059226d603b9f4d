/*
 * Fills and empties a list of range lists held in two vectors: all ranges end to end, and the
 * running end of each entry.
 */
#include "MirvakCore/explore/ExploreRangeList.h"

#include <limits>
#include <stdexcept>

namespace mirvak {

void ExploreRangeList::push_back(std::span<const text::ByteRange> ranges) {
    // Subtracting keeps the test itself from overflowing, and throwing here leaves both vectors
    // untouched.
    if (ranges.size() > std::numeric_limits<std::uint32_t>::max() - ranges_.size()) {
        throw std::length_error("ExploreRangeList: too many ranges");
    }
    ranges_.insert(ranges_.end(), ranges.begin(), ranges.end());
    // Taken after the insert: entries of 2, 0 and 3 ranges give the ends 2, 2 and 5.
    ends_.push_back(static_cast<std::uint32_t>(ranges_.size()));
}

void ExploreRangeList::clear() {
    ranges_.clear();
    ends_.clear();
}

void ExploreRangeList::shrink_to_fit() {
    ranges_.shrink_to_fit();
    ends_.shrink_to_fit();
}

} // namespace mirvak
