#pragma once

#include "MirvakCore/explore/ExploreMoment.h"

#include <memory>
#include <string>
#include <vector>

namespace mirvak {

// Moments of one meeting made together and handed out as shared, immutable
// pointers into one block that holds them all. A board of a whole library
// copies and frees hundreds of thousands of such pointers; made this way
// they count references on one control block per meeting, which stays in
// the cache, instead of one allocation per moment. The block lives as long
// as any pointer into it. Made once, never changed; any thread may read it.
struct ExploreMomentBlock {
    std::vector<ExploreMoment> moments;

    // Pointer k points to moments[k]; none is null.
    static std::vector<std::shared_ptr<const ExploreMoment>> share(std::vector<ExploreMoment> moments);
};

} // namespace mirvak
