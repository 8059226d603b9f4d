#include "Mirvak/archive/ArchiveTitleSearch.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace mirvak {

namespace {

// Where a query's key can never match: the separator inside each row's key.
bool searchable(const std::string& queryKey) {
    return !queryKey.empty() && queryKey.find('\x1f') == std::string::npos;
}

} // namespace

bool ArchiveTitleSearch::holds(const std::shared_ptr<const std::vector<ArchiveEntry>>& listing) const {
    // Compared by owner, so that a listing made after the held one was
    // freed is never taken for it.
    return !listing_.owner_before(listing) && !listing.owner_before(listing_) && !listing_.expired();
}

void ArchiveTitleSearch::index(const std::shared_ptr<const std::vector<ArchiveEntry>>& listing) {
    listing_ = listing;
    keys_.clear();
    starts_.clear();
    lastValid_ = false;
    if (!listing) {
        starts_.push_back(0);
        return;
    }
    std::size_t size = 0;
    for (const ArchiveEntry& entry : *listing) {
        size += entry.searchKey.size();
    }
    keys_.reserve(size);
    starts_.reserve(listing->size() + 1);
    for (const ArchiveEntry& entry : *listing) {
        starts_.push_back(keys_.size());
        keys_ += entry.searchKey;
    }
    starts_.push_back(keys_.size());
}

void ArchiveTitleSearch::scanAll(const std::string& queryKey) {
    const char* const base = keys_.data();
    const std::size_t end = keys_.size();
    std::size_t from = 0;
    auto row = starts_.begin();
    while (from < end) {
        const void* found = ::memmem(base + from, end - from, queryKey.data(), queryKey.size());
        if (found == nullptr) {
            break;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
        // The last row starting at or before the hit holds its first byte
        // (rows with empty keys start where the next one does).
        row = std::upper_bound(row, starts_.end(), at) - 1;
        const std::size_t rowEnd = *(row + 1);
        if (at + queryKey.size() <= rowEnd) {
            matches_.push_back(static_cast<std::size_t>(row - starts_.begin()));
        }
        // Any later hit starting in this row ends past it too, or is
        // already counted: go on with the next row.
        from = rowEnd;
    }
}

void ArchiveTitleSearch::narrow(const std::string& queryKey) {
    const std::string_view keys(keys_);
    std::size_t kept = 0;
    for (const std::size_t row : matches_) {
        if (keys.substr(starts_[row], starts_[row + 1] - starts_[row]).find(queryKey) != std::string_view::npos) {
            matches_[kept++] = row;
        }
    }
    matches_.resize(kept);
}

const std::vector<std::size_t>& ArchiveTitleSearch::matches(
    const std::shared_ptr<const std::vector<ArchiveEntry>>& listing, const std::string& queryKey) {
    if (!holds(listing)) {
        index(listing);
    }
    if (!searchable(queryKey)) {
        matches_.clear();
        lastValid_ = false;
        return matches_;
    }
    if (lastValid_ && queryKey.find(lastKey_) != std::string::npos) {
        narrow(queryKey);
    } else {
        matches_.clear();
        scanAll(queryKey);
    }
    lastKey_ = queryKey;
    lastValid_ = true;
    return matches_;
}

} // namespace mirvak
