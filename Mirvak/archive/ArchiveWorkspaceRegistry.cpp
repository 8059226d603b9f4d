/*
 * Turns an archive root into one standard spelling and hands out the repository kept under it, so
 * that callers naming the same folder differently share one object. The registry and its callers
 * own the repository jointly through shared pointers.
 */
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"

#include "MirvakCore/search/ArchiveWorkspaceRepository.h"

#include <utility>

namespace mirvak {

namespace {

// The core repository behind the model's interface.
class RepositoryPersistence : public ArchiveWorkspacePersistence {
public:
    explicit RepositoryPersistence(const std::filesystem::path& root) : repository_(root) {}
    std::future<ArchiveWorkspace> load() override { return repository_.load(); }
    std::future<ArchiveWorkspace> apply(ArchiveWorkspaceChange change,
                                        std::optional<ArchiveWorkspace> expected) override {
        return repository_.apply(std::move(change), std::move(expected));
    }

private:
    ArchiveWorkspaceRepository repository_;
};

// Works on the text of the path: a relative root is taken from the current directory, and symbolic
// links are not followed.
std::filesystem::path standardized(const std::filesystem::path& root) {
    std::filesystem::path path = std::filesystem::absolute(root).lexically_normal();
    // Normalising keeps a trailing separator, which leaves the file name empty: "/data/archive/"
    // becomes "/data/archive" through its parent. The bare root "/" has no relative part and stays
    // as it is.
    if (path.has_relative_path() && path.filename().empty()) {
        path = path.parent_path();
    }
    return path;
}

} // namespace

std::shared_ptr<ArchiveWorkspacePersistence> ArchiveWorkspaceRegistry::repository(
    const std::filesystem::path& archiveRoot) {
    const std::filesystem::path root = standardized(archiveRoot);
    // A root not seen before gets a null pointer inserted here, which the next test fills.
    auto& repository = repositories_[root.string()];
    if (!repository) {
        repository = std::make_shared<RepositoryPersistence>(root);
    }
    return repository;
}

} // namespace mirvak
