#pragma once

#include <filesystem>
#include <utility>

namespace mirvak {

// Search over the saved notes of a library's meetings. This base searches
// nothing yet; the search subsystem extends it.
class SavedNoteSearchService {
public:
    explicit SavedNoteSearchService(std::filesystem::path archiveRoot) : archiveRoot_(std::move(archiveRoot)) {}
    virtual ~SavedNoteSearchService() = default;
    const std::filesystem::path& archiveRoot() const { return archiveRoot_; }

private:
    std::filesystem::path archiveRoot_;
};

} // namespace mirvak
