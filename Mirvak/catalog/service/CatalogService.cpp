/*
 * Runs library requests on one executor thread and keeps the lazily opened catalog there. A public
 * request moves its arguments into a lambda and passes it to perform, which builds a Cancellation
 * and usually calls the matching method ending in Now. Those methods do the work synchronously and
 * rely on the executor for exclusion, as they take no lock themselves. Exceptions they throw reach
 * the caller through the future. The static path checks use no service state and can run on the
 * calling thread.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "MirvakCore/platform/PathComponents.h"

#include <algorithm>
#include <cerrno>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

bool isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

} // namespace

// The URL is derived from archive_, not from the parameter, which has already been moved from.
// This relies on archive_ being declared before url_ in the class.
CatalogService::CatalogService(Archive archive)
    : archive_(std::move(archive)), url_(Archive::supportRoot(archive_.root()) / "catalog.sqlite") {}

CatalogService::~CatalogService() = default;

// A stop callback runs at once, inside its constructor, when its token has already been stopped,
// so a request cancelled while still queued starts with combined_ stopped. combined_ must stay
// declared before both callbacks: they hold its address and may use it until they are destroyed.
CatalogService::Cancellation::Cancellation(const std::stop_token& caller, const std::stop_token& service)
    : caller_(caller, Forward{&combined_}), service_(service, Forward{&combined_}) {}

void CatalogService::Cancellation::check() const {
    if (combined_.stop_requested()) {
        throw CancellationError();
    }
}

Catalog& CatalogService::openCatalog() {
    if (!catalog_) {
        // If this throws, the optional stays empty, which is what lets the next request try again.
        catalog_.emplace(url_);
    }
    return *catalog_;
}

// --- Catalog -------------------------------------------------------------------

std::future<void> CatalogService::refresh() {
    // The first catalogue of a large library takes minutes; the service's
    // end stops it between two meetings, and the next refresh goes on.
    return perform({}, [this](const Cancellation& cancellation) { refreshNow(cancellation.token()); });
}

void CatalogService::refreshNow(std::stop_token stop) {
    openCatalog().refresh(archive_, {}, std::move(stop));
}

std::future<void> CatalogService::upsert(Meeting meeting, fs::path directory) {
    return perform({}, [this, meeting = std::move(meeting), directory = std::move(directory)](const Cancellation&) {
        upsertNow(meeting, directory);
    });
}

void CatalogService::upsertNow(const Meeting& meeting, const fs::path& directory) {
    openCatalog().upsert(meeting, directory, std::nullopt);
}

std::future<std::vector<TranscriptSearchHit>> CatalogService::search(std::string query, ArchiveFilter filter) {
    return perform({}, [this, query = std::move(query), filter = std::move(filter)](const Cancellation&) {
        return searchNow(query, filter);
    });
}

std::vector<TranscriptSearchHit> CatalogService::searchNow(std::string_view query, const ArchiveFilter& filter) {
    // Tested before openCatalog so that an invalid filter gives an empty result even when the
    // catalog cannot be opened.
    if (!filter.isValid()) {
        return {};
    }
    Catalog& catalog = openCatalog();
    std::optional<std::string> provider;
    if (filter.provider) {
        provider = std::string(toString(*filter.provider));
    }
    return catalog.search(query, provider, filter.from, std::nullopt, filter.before, 100);
}

// --- Collections -------------------------------------------------------------

std::future<ArchiveCollections> CatalogService::applyCollectionEdit(CollectionChange change) {
    return perform({}, [this, change = std::move(change)](const Cancellation&) { return applyCollectionEditNow(change); });
}

ArchiveCollections CatalogService::applyCollectionEditNow(const CollectionChange& change) {
    // The collections are read from disk for each edit and changed only in memory until the save
    // at the end. An exception from any case therefore leaves the stored file untouched.
    ArchiveCollections collections = ArchiveCollections::load(archive_.root());
    switch (change.kind) {
    case CollectionChange::Kind::create:
        collections.create(change.name);
        break;
    case CollectionChange::Kind::rename:
        collections.rename(change.collectionID, change.name);
        break;
    case CollectionChange::Kind::remove:
        collections.remove(change.collectionID);
        break;
    case CollectionChange::Kind::membership: {
        // Membership is the only edit that needs the archive, so the other kinds skip listing its
        // sessions.
        const auto sessions = archive_.sessions();
        const bool live = std::any_of(sessions.begin(), sessions.end(), [&](const Archive::Session& session) {
            return session.second.id() == change.meetingID;
        });
        if (!live) {
            throw CatalogError::invalid("This meeting is no longer in the archive");
        }
        collections.setMembership(change.meetingID, change.collectionID, change.included);
        break;
    }
    }
    collections.save(archive_.root());
    return collections;
}

// --- Live archive and exports ------------------------------------------------

bool CatalogService::isInLiveArchive(const fs::path& url, const fs::path& root) {
    // Only the first component below the root decides: with root /lib, /lib/a/b gives "a" and
    // passes, while /lib/.trash/a gives ".trash" and fails. A path with no component below the
    // root gives no value and fails too.
    const std::optional<fs::path> first = firstComponentBelow(standardizedPath(url), standardizedPath(root));
    return first && *first != ".trash";
}

bool CatalogService::isLiveArchiveFile(const fs::path& url, const fs::path& root) {
    return url.is_absolute() && isInLiveArchive(url, root);
}

fs::path CatalogService::walkToMeetingFolder(const fs::path& folder, const FolderWalkMessages& messages,
                                             const Cancellation& cancellation) const {
    // The walk knows nothing of Cancellation, so the check is passed as a callback whose exception
    // ends the walk. Capturing by reference is enough because the walk finishes before this
    // returns.
    return walkToMeetingFolder(archive_.root(), folder, messages, [&cancellation] { cancellation.check(); });
}

fs::path CatalogService::walkToMeetingFolder(const fs::path& root, const fs::path& folder,
                                             const FolderWalkMessages& messages,
                                             const std::function<void()>& checkCancellation) {
    return MeetingFolderWalk(root, messages).walk(folder, checkCancellation).folder;
}

std::future<Meeting> CatalogService::exportableMeeting(fs::path folder, std::string meetingID) {
    return perform({}, [this, folder = std::move(folder), meetingID = std::move(meetingID)](const Cancellation&) {
        return exportableMeetingNow(folder, meetingID);
    });
}

std::future<Meeting> CatalogService::readManifest(fs::path folder) {
    return perform({}, [folder = std::move(folder)](const Cancellation&) { return Archive::read(folder); });
}

bool CatalogService::isLiveMeetingFolder(const fs::path& folder) const {
    const fs::path& root = archive_.root();
    if (!isLiveArchiveFile(folder, root)) {
        return false;
    }
    // A link on the way may lead into the Trash or out of the library.
    const auto resolvedFolder = resolvedPath(folder);
    const auto resolvedRoot = resolvedPath(root);
    // Both sides are resolved, because a library root that is itself reached through a link would
    // otherwise not match the resolved folder. A path that cannot be resolved counts as not live.
    return resolvedFolder && resolvedRoot && isLiveArchiveFile(*resolvedFolder, *resolvedRoot);
}

// The checks run from the location to the content: nothing is read from a folder outside the live
// archive, and the id is compared before the state, so a replaced meeting is reported as changed
// rather than as unfinished. The returned manifest is the one that was checked, so callers need
// not read it again.
Meeting CatalogService::exportableMeetingNow(const fs::path& folder, const std::string& meetingID) const {
    if (!isLiveMeetingFolder(folder)) {
        throw CatalogError::invalid("Choose a meeting in the live archive before exporting.");
    }
    Meeting meeting = Archive::read(folder);
    if (meeting.id() != meetingID) {
        throw CatalogError::invalid("The meeting at this location has changed. Reload it before exporting.");
    }
    if (!isFinished(meeting.state)) {
        throw CatalogError::invalid("Finish recording before exporting this meeting.");
    }
    return meeting;
}

std::future<void> CatalogService::validateExportDestination(fs::path destination) {
    return perform({}, [this, destination = std::move(destination)](const Cancellation&) {
        validateExportDestinationNow(destination);
    });
}

void CatalogService::validateExportDestinationNow(const fs::path& destination) const {
    const std::string catalog = url_.string();
    // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes,
    // so all three paths are passed as protected files, whether or not they exist at the moment.
    MeetingNotesExport::validateDestination(destination, archive_.root(),
                                            {fs::path(catalog), fs::path(catalog + "-wal"), fs::path(catalog + "-shm")});
}

} // namespace mirvak
