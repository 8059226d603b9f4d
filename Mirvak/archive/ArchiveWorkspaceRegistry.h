#pragma once

#include "Mirvak/archive/ArchiveWorkspacePersistence.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace mirvak {

// One repository per archive root for the whole application, so that every
// browser of a root shares one serial order of reads and writes. The
// application owns it and hands it to every browser; entries are never
// removed. GUI thread only.
class ArchiveWorkspaceRegistry {
public:
    // The repository of the root, standardised (absolute, "." and ".."
    // resolved, no trailing separator); made on first use.
    std::shared_ptr<ArchiveWorkspacePersistence> repository(const std::filesystem::path& archiveRoot);
    std::size_t size() const { return repositories_.size(); }

private:
    std::map<std::string, std::shared_ptr<ArchiveWorkspacePersistence>> repositories_;
};

} // namespace mirvak
