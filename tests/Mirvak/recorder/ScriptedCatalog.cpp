/*
 * Answers catalog requests from promises that the test fulfils later, or passes them to the base
 * service, depending on a flag read at each call. Turning a flag off does not release requests
 * already waiting. A move to the Trash cannot be held, only failed.
 */
#include "tests/Mirvak/recorder/ScriptedCatalog.h"

#include "MirvakCore/archive/library/store/CatalogError.h"

namespace mirvak::test {

std::future<std::vector<TranscriptSearchHit>> ScriptedCatalog::search(std::string query, ArchiveFilter filter) {
    queries.push_back(query);
    return searches.holding ? searches.hold() : CatalogService::search(std::move(query), std::move(filter));
}

std::future<ArchiveOrganizationSnapshot> ScriptedCatalog::loadTrashAndCollections() {
    return loads.holding ? loads.hold() : CatalogService::loadTrashAndCollections();
}

std::future<ArchiveCollections> ScriptedCatalog::applyCollectionEdit(CollectionChange change) {
    return edits.holding ? edits.hold() : CatalogService::applyCollectionEdit(std::move(change));
}

std::future<std::filesystem::path> ScriptedCatalog::moveToTrash(ArchiveEntry entry) {
    if (trashFailure) {
        // The error surfaces when the caller reads the future, not as a throw from this call.
        std::promise<std::filesystem::path> failed;
        failed.set_exception(std::make_exception_ptr(CatalogError::invalid(*trashFailure)));
        return failed.get_future();
    }
    return CatalogService::moveToTrash(std::move(entry));
}

std::future<std::optional<std::string>> ScriptedCatalog::restoreFromTrash(ArchiveEntry entry) {
    ++restoreCalls;
    return restores.holding ? restores.hold() : CatalogService::restoreFromTrash(std::move(entry));
}

std::future<void> ScriptedCatalog::saveNote(MomentMarker draft, ArchiveEntry entry, bool appendingIfMissing) {
    // Copied before the draft is moved on, for held and real saves alike.
    noteSaves.emplace_back(draft, appendingIfMissing);
    return notes.holding ? notes.hold() : CatalogService::saveNote(std::move(draft), std::move(entry), appendingIfMissing);
}

} // namespace mirvak::test
