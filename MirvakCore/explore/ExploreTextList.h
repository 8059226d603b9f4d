#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// A list of texts kept in one block: a meeting's prepared texts stay in
// memory for as long as Explore holds the library, and one string of its
// own per text would cost a header and a heap block each. Entry i is the
// bytes from the end of entry i − 1 to ends[i]. Made once, then only read;
// any thread may read it.
class ExploreTextList {
public:
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // A view into the block, valid while the list is neither changed nor
    // destroyed.
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }

    // Room for `count` texts of `bytes` bytes in all.
    void reserve(std::size_t count, std::size_t bytes);
    // Appends a text; throws std::length_error once the block would pass
    // 4 GiB.
    void push_back(std::string_view text);
    void clear();
    // Gives back the room the block grew into while it was filled.
    void shrink_to_fit();

    bool operator==(const ExploreTextList&) const = default;

private:
    std::string bytes_;
    std::vector<std::uint32_t> ends_;
};

} // namespace mirvak
