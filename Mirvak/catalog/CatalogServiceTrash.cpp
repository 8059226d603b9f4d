// Moving meetings into the library's Trash and back, with the catalog kept
// in step, and the listing of the Trash beside the collections.

#include "Mirvak/catalog/CatalogService.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"

#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

std::future<fs::path> CatalogService::moveToTrash(ArchiveEntry entry) {
    return perform({}, [this, entry = std::move(entry)](const Cancellation&) { return moveToTrashNow(entry); });
}

fs::path CatalogService::moveToTrashNow(const ArchiveEntry& entry) {
    // The catalog is opened before any file moves: if that fails, the exception leaves the meeting
    // where it is.
    Catalog& catalog = openCatalog();
    const fs::path trashed = archive_.moveToTrash(entry.directory, entry.meeting.id());
    try {
        // Files and catalog must agree, so a failure here undoes the move instead of leaving a
        // trashed meeting that search still finds.
        catalog.removeMeeting(entry.meeting.id());
    } catch (const std::exception& removal) {
        try {
            // Exclusive, so whatever appeared at the old place meanwhile is
            // never replaced. The Trash's restore record goes too: the
            // folder is back as it was.
            publishExclusively(trashed, entry.directory, "Move the meeting back from Trash");
            ::unlink((entry.directory / ".mirvak-restore.json").c_str());
        } catch (const std::exception& move) {
            // Both steps have failed, so the message gives both reasons, the cleanup's first, and
            // says where the files now are.
            throw CatalogError::invalid(
                "The meeting files are preserved in Mirvak\u2019s Trash, but search cleanup failed and the meeting "
                "could not be restored: " +
                describe(removal) + ". " + describe(move));
        }
        // The files are back in place, so the caller gets the cleanup error itself and can take
        // the meeting as not trashed.
        throw;
    }
    return trashed;
}

std::future<std::optional<std::string>> CatalogService::restoreFromTrash(ArchiveEntry entry) {
    return perform({}, [this, entry = std::move(entry)](const Cancellation&) { return restoreFromTrashNow(entry); });
}

std::optional<std::string> CatalogService::restoreFromTrashNow(const ArchiveEntry& entry) {
    // This stands outside the try block: if the files cannot be restored, the call fails with an
    // exception and not with a warning text.
    archive_.restoreFromTrash(entry.directory, entry.meeting.id());
    try {
        // The catalog is rebuilt from the archive as a whole. No returned text means that both the
        // files and the index are in order.
        openCatalog().rebuild(archive_);
    } catch (const std::exception& error) {
        return "Meeting restored. Search indexing needs attention: " + describe(error);
    }
    return std::nullopt;
}

std::future<ArchiveOrganizationSnapshot> CatalogService::loadTrashAndCollections() {
    return perform({}, [this](const Cancellation&) { return loadTrashAndCollectionsNow(); });
}

// Collections and Trash are read in separate try blocks, so a failure in one still returns the
// other. The caller has to look at problems to tell an empty list from one that failed to load.
ArchiveOrganizationSnapshot CatalogService::loadTrashAndCollectionsNow() const {
    ArchiveOrganizationSnapshot snapshot;
    try {
        snapshot.collections = ArchiveCollections::load(archive_.root());
    } catch (const std::exception& error) {
        snapshot.problems.push_back("Collections: " + describe(error));
    }
    try {
        // The callback records the trouble with a single session, and the sessions that are
        // returned are still listed.
        const auto sessions = archive_.trashedSessions([&](const fs::path&, const Error& error) {
            snapshot.problems.push_back("Trash: " + error.description());
        });
        for (const Archive::Session& session : sessions) {
            snapshot.trash.emplace_back(session.first, session.second);
        }
    } catch (const std::exception& error) {
        // Entries added before the failure are dropped, so a listing that broke off is not shown
        // as if it were complete.
        snapshot.trash.clear();
        snapshot.problems.push_back("Trash: " + describe(error));
    }
    return snapshot;
}

} // namespace mirvak
