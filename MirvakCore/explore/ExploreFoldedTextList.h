#pragma once

#include "MirvakCore/explore/ExploreTextList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The folded texts (KeywordTrackers::fold) of a meeting's lines, for as long
// as Explore holds the library. Folding an ASCII text only lower-cases its
// letters, which costs less than reading a kept copy, so only the folds of
// the other lines are kept: most transcripts are all ASCII and keep none.
// Entry i belongs to line i, and is asked for with that line's text. Made
// once, then only read; any thread may read it.
class ExploreFoldedTextList {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Appends the next line, whose text is `text`.
    void push_back(std::string_view text);
    // Appends the next line, whose text is `text` and whose fold is
    // `folded`, as read back from where `kept` was written: `folded` is
    // only read for a line that is not ASCII.
    void push_back(std::string_view text, std::string_view folded);

    // The folded text of line `index`, whose text is `text`: its kept fold;
    // else `text` itself when folding leaves it unchanged; else the fold
    // made in `scratch`. Valid while the list, `text` and `scratch` are
    // neither changed nor destroyed.
    std::string_view at(std::size_t index, std::string_view text, std::string& scratch) const;

    // The kept folds, of the lines that are not ASCII, in line order.
    const ExploreTextList& kept() const { return kept_; }

    void clear();
    // Gives back the room the lists grew into while they were filled.
    void shrink_to_fit();

    bool operator==(const ExploreFoldedTextList&) const = default;

private:
    void keep(std::string_view folded);

    std::size_t size_ = 0;
    // Ascending; entry k of `kept_` is the fold of line keptLines_[k].
    std::vector<std::uint32_t> keptLines_;
    ExploreTextList kept_;
};

} // namespace mirvak
