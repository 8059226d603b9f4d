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
    // A moment of the block with its id (ExploreMoment::id) worked out once.
    struct WithID {
        std::shared_ptr<const ExploreMoment> moment;
        std::shared_ptr<const std::string> id;
    };

    std::vector<ExploreMoment> moments;
    // Empty unless the block was made with the moments' ids.
    std::vector<std::string> ids;

    // Pointer k points to moments[k]; none is null.
    static std::vector<std::shared_ptr<const ExploreMoment>> share(std::vector<ExploreMoment> moments);
    // The same with each moment's id beside it, in the same block.
    static std::vector<WithID> shareWithIDs(std::vector<ExploreMoment> moments);
};

} // namespace mirvak
