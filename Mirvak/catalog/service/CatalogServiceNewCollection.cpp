// A new collection made from a meeting's menu. The folder the archive list
// showed may since have been replaced, moved into the Trash or re-pointed
// through a link, so the meeting is checked strictly before the one
// read-modify-write of `collections.json`.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"

#include <cerrno>
#include <cmath>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr const char* notRegular =
    "The meeting manifest or collections file is not a regular file or is a symbolic link.";
constexpr const char* changed = "The meeting at this location has changed. Reload the archive.";

// Start times agree when they name the same whole second in UTC.
bool sameStartSecond(Date stored, Date listed) {
    if (!std::isfinite(stored.secondsSince1970) || !std::isfinite(listed.secondsSince1970)) {
        return false;
    }
    try {
        return stored.iso8601() == listed.iso8601();
    } catch (const Error&) {
        return false; // a year no text form can hold
    }
}

} // namespace

void CatalogService::requireRegularArchiveFile(const fs::path& file) {
    if (!isRegularNonLinkFile(file)) {
        throw CatalogError::invalid(notRegular);
    }
}

std::future<void> CatalogService::validateNewCollectionMeeting(ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry)](const Cancellation& cancellation) {
        validateNewCollectionMeetingNow(entry, cancellation);
    });
}

void CatalogService::validateNewCollectionMeetingNow(const ArchiveEntry& entry,
                                                     const Cancellation& cancellation) const {
    walkToMeetingFolder(entry.directory,
                        {"Choose a meeting folder in the live archive.",
                         "This meeting is outside the live archive or is in Trash.",
                         "The meeting and archive folders cannot be symbolic links."},
                        cancellation);
    requireRegularArchiveFile(entry.directory / "manifest.json");
    const Meeting meeting = Archive::read(entry.directory);
    if (entry.meeting.id().empty() || entry.meeting.id() != meeting.id() ||
        !sameStartSecond(meeting.startedAt, entry.meeting.startedAt)) {
        throw CatalogError::invalid(changed);
    }
    if (meeting.state != SessionState::finalized && meeting.state != SessionState::incomplete) {
        throw CatalogError::invalid("Finish recording before adding this meeting to a new collection.");
    }
}

std::future<ArchiveCollections> CatalogService::createCollection(std::string name, ArchiveEntry entry,
                                                                 std::stop_token stop) {
    return perform(std::move(stop),
                   [this, name = std::move(name), entry = std::move(entry)](const Cancellation& cancellation) {
                       return createCollectionNow(name, entry, cancellation);
                   });
}

ArchiveCollections CatalogService::createCollectionNow(const std::string& name, const ArchiveEntry& entry,
                                                       const Cancellation& cancellation) const {
    cancellation.check();
    validateNewCollectionMeetingNow(entry, cancellation);
    try {
        requireRegularArchiveFile(archive_.root() / ArchiveCollections::fileName);
    } catch (const PosixError& error) {
        if (error.code() != ENOENT) {
            throw;
        }
        // A library without collections has no file yet.
    }
    ArchiveCollections collections = ArchiveCollections::load(archive_.root());
    const MeetingCollection created = collections.create(name);
    collections.setMembership(entry.meeting.id(), created.id, true);
    cancellation.check();
    collections.save(archive_.root());
    return collections;
}

} // namespace mirvak
