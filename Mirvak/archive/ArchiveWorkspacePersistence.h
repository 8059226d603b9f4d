#pragma once

#include "MirvakCore/search/ArchiveWorkspace.h"

#include <future>
#include <optional>

namespace mirvak {

// Where the organisation model reads and writes `archive-workspace.json`:
// the archive root's repository in the application, a scripted one in
// tests. Both operations run elsewhere and answer through their futures;
// `apply` fails with ArchiveWorkspacePersistenceError::changed when the
// stored document is no longer `expected`.
class ArchiveWorkspacePersistence {
public:
    virtual ~ArchiveWorkspacePersistence() = default;
    virtual std::future<ArchiveWorkspace> load() = 0;
    virtual std::future<ArchiveWorkspace> apply(ArchiveWorkspaceChange change,
                                                std::optional<ArchiveWorkspace> expected) = 0;
};

} // namespace mirvak
