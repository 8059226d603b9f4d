#pragma once

#include "MirvakCore/surfaces/DesktopSearchRecord.h"

#include <string>
#include <vector>

namespace mirvak {

// The searchable index the meetings' desktop-search entries go to, as the
// indexer sees it: three requests, each complete when it returns and
// throwing the index's own error when it fails (nothing is retried or
// translated here). The indexer calls them one at a time from its own
// thread.
class DesktopSearchIndexing {
public:
    virtual ~DesktopSearchIndexing() = default;

    // Adds the records' entries, replacing entries of the same unique
    // identifier, in one request. An empty list makes no request.
    virtual void index(const std::vector<DesktopSearchRecord>& records) = 0;
    // Deletes the entries of these unique identifiers in one request
    // (unknown ones are no error). An empty list makes no request.
    virtual void deleteIdentifiers(const std::vector<std::string>& identifiers) = 0;
    // Deletes every entry of the domain, also when there is none.
    virtual void deleteAll(const std::string& domainIdentifier) = 0;
};

} // namespace mirvak
