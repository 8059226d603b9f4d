#include "MirvakCore/explore/ExploreFoldedTextList.h"

#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace mirvak {
namespace {

bool hasUpperCaseAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

void ExploreFoldedTextList::push_back(std::string_view text) {
    if (text::isAscii(text)) {
        keep({});
    } else {
        keep(KeywordTrackers::fold(text));
    }
}

void ExploreFoldedTextList::push_back(std::string_view text, std::string_view folded) {
    keep(text::isAscii(text) ? std::string_view() : folded);
}

void ExploreFoldedTextList::keep(std::string_view folded) {
    if (size_ >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("ExploreFoldedTextList: too many lines");
    }
    const auto line = static_cast<std::uint32_t>(size_++);
    // An ASCII line passes an empty view; a line whose fold is empty keeps
    // nothing either, as lower-casing it gives the same.
    if (!folded.empty()) {
        keptLines_.push_back(line);
        kept_.push_back(folded);
    }
}

std::string_view ExploreFoldedTextList::at(std::size_t index, std::string_view text, std::string& scratch) const {
    if (text::isAscii(text)) {
        if (!hasUpperCaseAscii(text)) {
            return text;
        }
        scratch.assign(text);
        for (char& c : scratch) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return scratch;
    }
    const auto found = std::lower_bound(keptLines_.begin(), keptLines_.end(), index);
    if (found != keptLines_.end() && *found == index) {
        return kept_[static_cast<std::size_t>(found - keptLines_.begin())];
    }
    // A text other than the one the line was made of: folded as asked.
    scratch = KeywordTrackers::fold(text);
    return scratch;
}

void ExploreFoldedTextList::clear() {
    size_ = 0;
    keptLines_.clear();
    kept_.clear();
}

void ExploreFoldedTextList::shrink_to_fit() {
    keptLines_.shrink_to_fit();
    kept_.shrink_to_fit();
}

} // namespace mirvak
