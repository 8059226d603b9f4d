/*
 * Fills and trims the text block: push_back adds the bytes, then records the block's new length as
 * the entry's end, from which operator[] cuts its views.
 */
#include "MirvakCore/explore/ExploreTextList.h"

#include <limits>
#include <stdexcept>

namespace mirvak {

void ExploreTextList::reserve(std::size_t count, std::size_t bytes) {
    ends_.reserve(count);
    bytes_.reserve(bytes);
}

void ExploreTextList::push_back(std::string_view text) {
    // Subtracting from the limit avoids a sum that could wrap, and this check keeps the block from
    // outgrowing the limit.
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - bytes_.size()) {
        throw std::length_error("ExploreTextList: more than 4 GiB of text");
    }
    bytes_ += text;
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

void ExploreTextList::clear() {
    bytes_.clear();
    ends_.clear();
}

void ExploreTextList::shrink_to_fit() {
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
}

} // namespace mirvak
