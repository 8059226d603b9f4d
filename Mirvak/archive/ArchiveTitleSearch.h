#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {

// Which rows of a listing hold a query in their title or calendar event,
// answered as `ArchiveEntry::matchesSearchKey` answers each row, but at
// typing speed over a large library.
//
// The rows' search keys are laid end to end in one buffer once per listing
// (the first query after a new listing), so that a query scans contiguous
// bytes instead of visiting every row. A hit that runs over the end of a
// row's key into the next one is no match. While the listing stays the
// same, a query whose key holds the previous query's key (a key typed on
// at the end, or anywhere inside) is looked for only in the rows the
// previous query matched: every row holding the longer key holds the
// shorter one.
//
// The listing is held weakly: a search does not keep an old listing's rows
// alive. GUI thread only (one instance per browser).
class ArchiveTitleSearch {
public:
    // The positions, ascending, of the rows of `listing` whose key holds
    // `queryKey` (an `archiveSearchKey`). An empty key, or one holding the
    // keys' separator, matches no row. The answer stays valid until the
    // next call.
    const std::vector<std::size_t>& matches(const std::shared_ptr<const std::vector<ArchiveEntry>>& listing,
                                            const std::string& queryKey);

private:
    bool holds(const std::shared_ptr<const std::vector<ArchiveEntry>>& listing) const;
    void index(const std::shared_ptr<const std::vector<ArchiveEntry>>& listing);
    void scanAll(const std::string& queryKey);
    void narrow(const std::string& queryKey);

    std::weak_ptr<const std::vector<ArchiveEntry>> listing_;
    // Every row's key, in row order; row i's key is keys_[starts_[i],
    // starts_[i + 1]).
    std::string keys_;
    std::vector<std::size_t> starts_;
    // The previous query's key and its matches, while the listing stays.
    std::string lastKey_;
    bool lastValid_ = false;
    std::vector<std::size_t> matches_;
};

} // namespace mirvak
