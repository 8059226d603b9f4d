#pragma once

#include "MirvakCore/platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mirvak {

// Lists of byte ranges kept in one vector, one list per entry: the
// sentence ranges of a meeting's utterances, which would otherwise cost a
// vector of their own each. Entry i holds the ranges from the end of entry
// i − 1 to ends[i]. Made once, then only read; any thread may read it.
class ExploreRangeList {
public:
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // A view into the list, valid while it is neither changed nor
    // destroyed.
    std::span<const text::ByteRange> operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::span<const text::ByteRange>(ranges_).subspan(begin, ends_[index] - begin);
    }

    void reserve(std::size_t count) { ends_.reserve(count); }
    // Appends an entry of these ranges (none for an empty entry).
    void push_back(std::span<const text::ByteRange> ranges);
    void clear();
    // Gives back the room the list grew into while it was filled.
    void shrink_to_fit();

    bool operator==(const ExploreRangeList&) const = default;

private:
    std::vector<text::ByteRange> ranges_;
    std::vector<std::uint32_t> ends_;
};

} // namespace mirvak
