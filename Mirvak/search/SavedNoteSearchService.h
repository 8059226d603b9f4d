#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/search/SavedNoteSearchHit.h"

#include <cstddef>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

// Search over the saved notes of a library's meetings, and the check that
// a hit still stands before it is opened. Both answer through futures (the
// search subsystem runs them on an executor of its own). This base finds
// nothing and so has nothing to open; the search subsystem extends it.
class SavedNoteSearchService {
public:
    explicit SavedNoteSearchService(std::filesystem::path archiveRoot) : archiveRoot_(std::move(archiveRoot)) {}
    virtual ~SavedNoteSearchService() = default;
    const std::filesystem::path& archiveRoot() const { return archiveRoot_; }

    // The notes of `entries` that match `query`, at most `limit` hits.
    virtual std::future<SavedNoteSearchResults> search(std::vector<ArchiveEntry> entries, std::string query,
                                                       std::size_t limit);
    // The hit as stored now, after its folder and marker were checked
    // again; fails with the reason it can no longer be opened.
    virtual std::future<SavedNoteSearchHit> open(SavedNoteSearchHit hit);

private:
    std::filesystem::path archiveRoot_;
};

} // namespace mirvak
