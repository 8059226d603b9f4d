#include "MirvakCore/explore/ExploreMomentBlock.h"

#include <utility>

namespace mirvak {

std::vector<std::shared_ptr<const ExploreMoment>> ExploreMomentBlock::share(std::vector<ExploreMoment> moments) {
    auto block = std::make_shared<ExploreMomentBlock>();
    block->moments = std::move(moments);
    // The block lives as long as the meeting it was made for: no spare room.
    block->moments.shrink_to_fit();
    std::vector<std::shared_ptr<const ExploreMoment>> result;
    result.reserve(block->moments.size());
    for (const ExploreMoment& moment : block->moments) {
        result.emplace_back(block, &moment);
    }
    return result;
}

} // namespace mirvak
