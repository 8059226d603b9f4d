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

std::vector<ExploreMomentBlock::WithID> ExploreMomentBlock::shareWithIDs(std::vector<ExploreMoment> moments) {
    auto block = std::make_shared<ExploreMomentBlock>();
    block->moments = std::move(moments);
    block->moments.shrink_to_fit();
    block->ids.reserve(block->moments.size());
    for (const ExploreMoment& moment : block->moments) {
        block->ids.push_back(moment.id());
    }
    std::vector<WithID> result;
    result.reserve(block->moments.size());
    for (std::size_t k = 0; k < block->moments.size(); ++k) {
        result.push_back({std::shared_ptr<const ExploreMoment>(block, &block->moments[k]),
                          std::shared_ptr<const std::string>(block, &block->ids[k])});
    }
    return result;
}

} // namespace mirvak
