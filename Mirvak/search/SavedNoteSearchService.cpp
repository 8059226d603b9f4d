#include "Mirvak/search/SavedNoteSearchService.h"

#include "Mirvak/catalog/MeetingFolderWalk.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/artifacts/SavedNoteSearch.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr const char* manifestName = "manifest.json";
constexpr const char* notRegularFile = "A meeting manifest or notes file is not a regular file or is a symbolic link.";

bool isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

// The user's locale as ICU names it, read at each search so that a change
// of the user's language applies to the next one. The C and POSIX locales
// come to ICU as "en_US_POSIX", whose collation tells capitals from small
// letters; the root locale matches as a user there expects.
std::string currentLocale() {
    const std::string name = icu::Locale::getDefault().getName();
    return name == "en_US_POSIX" ? std::string() : name;
}

// Opens `file` once, refusing a link, FIFO or other non-regular file in
// the shared words; the caller reads through this descriptor, so a file
// swapped in after the type was checked is never read and a FIFO cannot
// block the executor. A missing file throws `PosixError` (ENOENT, or
// ENOTDIR when a parent is no folder).
FileDescriptor openRegularDocument(int folder, const std::string& name, const fs::path& file) {
    std::optional<FileDescriptor> opened = openRegularFile(folder, name, O_RDONLY, file.string(), "Cannot read");
    if (!opened) {
        throw CatalogError::invalid(notRegularFile);
    }
    return std::move(*opened);
}

nlohmann::json readDocument(const FileDescriptor& opened, const fs::path& file) {
    return json::parse(readDocumentFromDescriptor(opened.get(), documentLimits::document, file.string(), "Cannot read"));
}

// Newest meeting first; equal starts by id, then by folder, so that the
// order (and with it which hits the limit keeps) never depends on the
// order the rows came in.
bool searchedBefore(const ArchiveEntry& a, const ArchiveEntry& b) {
    if (a.meeting.startedAt.secondsSince1970 != b.meeting.startedAt.secondsSince1970) {
        return a.meeting.startedAt.secondsSince1970 > b.meeting.startedAt.secondsSince1970;
    }
    if (a.meeting.id() != b.meeting.id()) {
        return a.meeting.id() < b.meeting.id();
    }
    return a.directory.string() < b.directory.string();
}

MeetingFolderWalk folderWalk(const fs::path& archiveRoot) {
    return MeetingFolderWalk(
        archiveRoot,
        {"Choose a meeting folder in the live archive.", "This meeting is outside the live archive or is in Trash.",
         "The meeting and archive folders cannot be symbolic links."});
}

SavedNoteSearchService::CheckedMeeting checkedManifest(MeetingFolderWalk::Reached reached,
                                                       const std::string& meetingID);

// The notes of an opened notes file: those an earlier search decoded when
// the file is still the one it read, written in a clock tick before that
// search (a later change then shows in its times); otherwise read and
// decoded now. What was met goes to `met` for the next search.
std::shared_ptr<const std::vector<MomentMarker>> decodedNotes(const FileDescriptor& opened, const fs::path& file,
                                                              const std::string& meetingID, const timespec& started,
                                                              SavedNoteSearchService::NotesCache* cache,
                                                              SavedNoteSearchService::NotesCache& met) {
    SavedNoteSearchService::DecodedNotes read;
    struct stat status {};
    const bool known = cache && ::fstat(opened.get(), &status) == 0;
    if (known) {
        read.device = static_cast<std::uint64_t>(status.st_dev);
        read.inode = static_cast<std::uint64_t>(status.st_ino);
        read.size = static_cast<std::int64_t>(status.st_size);
        read.modified[0] = status.st_mtim.tv_sec;
        read.modified[1] = status.st_mtim.tv_nsec;
        read.changed[0] = status.st_ctim.tv_sec;
        read.changed[1] = status.st_ctim.tv_nsec;
        read.mode = static_cast<std::uint32_t>(status.st_mode);
        read.meetingID = meetingID;
        const auto same = [&](const SavedNoteSearchService::DecodedNotes& kept) {
            return kept.device == read.device && kept.inode == read.inode && kept.size == read.size &&
                   kept.modified[0] == read.modified[0] && kept.modified[1] == read.modified[1] &&
                   kept.changed[0] == read.changed[0] && kept.changed[1] == read.changed[1] &&
                   kept.mode == read.mode && kept.meetingID == meetingID;
        };
        if (const auto kept = cache->find(file.string()); kept != cache->end() && same(kept->second)) {
            return met.insert_or_assign(file.string(), kept->second).first->second.notes;
        }
    }
    read.notes = std::make_shared<const std::vector<MomentMarker>>(
        MomentArtifacts::decode(readDocument(opened, file), meetingID));
    const auto before = [&](const std::int64_t(&time)[2]) {
        return time[0] < started.tv_sec || (time[0] == started.tv_sec && time[1] < started.tv_nsec);
    };
    // A file written in this tick may change again within it unseen, so it
    // is not kept.
    if (known && before(read.modified) && before(read.changed)) {
        met.insert_or_assign(file.string(), read);
    }
    return read.notes;
}

// Keeps what a search met: all of it after a whole search, added to the
// earlier entries after one that stopped at its limit part way.
void keepNotes(SavedNoteSearchService::NotesCache* cache, SavedNoteSearchService::NotesCache met, bool whole) {
    if (!cache) {
        return;
    }
    if (whole) {
        *cache = std::move(met);
        return;
    }
    for (auto& [file, notes] : met) {
        cache->insert_or_assign(file, std::move(notes));
    }
}

// The notes file of a checked folder, opened in the shared words' way;
// nothing when the meeting has none.
std::optional<FileDescriptor> openNotes(int folderDescriptor, const fs::path& folder) {
    // Nine meetings in ten have no notes: a look without following a link
    // tells so without the failed open's exception. Whatever it finds is
    // opened and checked as below, so a file that appears or goes in
    // between is handled as before.
    struct stat status {};
    if (::fstatat(folderDescriptor, std::string(MomentArtifacts::fileName).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
        (errno == ENOENT || errno == ENOTDIR)) {
        return std::nullopt;
    }
    try {
        return openRegularDocument(folderDescriptor, std::string(MomentArtifacts::fileName),
                                   folder / MomentArtifacts::fileName);
    } catch (const PosixError& error) {
        if (error.code() == ENOENT || error.code() == ENOTDIR) {
            return std::nullopt; // a meeting without saved notes
        }
        throw;
    }
}

} // namespace

SavedNoteSearchService::SavedNoteSearchService(fs::path archiveRoot) : archiveRoot_(std::move(archiveRoot)) {}

SavedNoteSearchService::~SavedNoteSearchService() = default;

std::future<SavedNoteSearchResults> SavedNoteSearchService::search(std::vector<ArchiveEntry> entries,
                                                                   std::string query, std::int64_t limit,
                                                                   std::stop_token stop) {
    return executor_.submit([this, entries = std::move(entries), query = std::move(query), limit,
                             stop = std::move(stop)](std::stop_token service) mutable {
        return searchNow(
            archiveRoot_, std::move(entries), query, limit,
            [&] {
                if (stop.stop_requested() || service.stop_requested()) {
                    throw CancellationError();
                }
            },
            &notesCache_);
    });
}

std::future<SavedNoteSearchHit> SavedNoteSearchService::open(SavedNoteSearchHit hit, std::stop_token stop) {
    return executor_.submit([this, hit = std::move(hit), stop = std::move(stop)](std::stop_token service) {
        return openNow(archiveRoot_, hit, [&] {
            if (stop.stop_requested() || service.stop_requested()) {
                throw CancellationError();
            }
        });
    });
}

SavedNoteSearchResults SavedNoteSearchService::searchNow(const fs::path& archiveRoot, std::vector<ArchiveEntry> entries,
                                                         const std::string& query, std::int64_t limit,
                                                         const std::function<void()>& checkCancellation,
                                                         NotesCache* cache) {
    checkCancellation();
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    NotesCache met;
    const std::string trimmedQuery = text::trimmed(query);
    if (trimmedQuery.empty()) {
        return {};
    }
    const auto effectiveLimit = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, maximumHits));
    std::stable_sort(entries.begin(), entries.end(), searchedBefore);
    // Made ready once: normalising the query and setting up its search for
    // every note and title cost a third of a search that read every file.
    SavedNoteSearch::Query prepared(trimmedQuery, currentLocale());

    // One walk for the whole search: meetings of one day share their
    // year, month and day folders, opened once.
    MeetingFolderWalk walk = folderWalk(archiveRoot);
    SavedNoteSearchResults results;
    std::set<std::pair<std::string, std::string>> seen;
    for (const ArchiveEntry& entry : entries) {
        checkCancellation();
        if (!isFinished(entry.meeting.state)) {
            continue;
        }
        try {
            // Most meetings have no notes: their folder is checked and the
            // notes file looked for before the manifest is read, so that a
            // meeting without notes costs no decoding.
            MeetingFolderWalk::Reached reached = walk.walk(entry.directory, checkCancellation);
            std::optional<FileDescriptor> notesFile = openNotes(reached.descriptor, reached.folder);
            if (!notesFile) {
                continue;
            }
            const auto [folder, descriptor, meeting] =
                checkedManifest(std::move(reached), entry.meeting.id());
            checkCancellation();
            const fs::path notesPath = folder / MomentArtifacts::fileName;
            const std::shared_ptr<const std::vector<MomentMarker>> notes =
                decodedNotes(*notesFile, notesPath, meeting.id(), started, cache, met);
            for (const MomentMarker& note : *notes) {
                checkCancellation();
                std::optional<std::string> snippet = prepared.snippet(note);
                if (!snippet) {
                    continue;
                }
                if (!seen.emplace(meeting.id(), note.id).second) {
                    continue; // the same meeting listed twice
                }
                if (results.hits.size() == effectiveLimit) {
                    results.isTruncated = true;
                    keepNotes(cache, std::move(met), false);
                    return results;
                }
                results.hits.push_back({meeting.id(), meeting.title(), folder, note, std::move(*snippet)});
            }
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            results.problems.push_back(entry.displayTitle() + couldNotSearch +
                                       describe(std::current_exception()));
        }
    }
    checkCancellation();
    keepNotes(cache, std::move(met), true);
    return results;
}

SavedNoteSearchHit SavedNoteSearchService::openNow(const fs::path& archiveRoot, const SavedNoteSearchHit& hit,
                                                   const std::function<void()>& checkCancellation) {
    checkCancellation();
    MeetingFolderWalk walk = folderWalk(archiveRoot);
    const auto [folder, descriptor, meeting] = validatedMeeting(walk, hit.directory, hit.meetingID, checkCancellation);
    const std::vector<MomentMarker> notes = markers(descriptor, folder, meeting.id(), checkCancellation);
    const auto note = std::find_if(notes.begin(), notes.end(),
                                   [&](const MomentMarker& marker) { return marker.id == hit.marker.id; });
    if (note == notes.end()) {
        throw CatalogError::invalid("This saved note was removed. Search again to see the current notes.");
    }
    checkCancellation();
    return {meeting.id(), meeting.title(), folder, *note, SavedNoteSearch::preview(*note)};
}

SavedNoteSearchService::CheckedMeeting SavedNoteSearchService::validatedMeeting(
    MeetingFolderWalk& walk, const fs::path& folder, const std::string& meetingID,
    const std::function<void()>& checkCancellation) {
    return checkedManifest(walk.walk(folder, checkCancellation), meetingID);
}

namespace {

SavedNoteSearchService::CheckedMeeting checkedManifest(MeetingFolderWalk::Reached reached,
                                                       const std::string& meetingID) {
    const fs::path manifest = reached.folder / manifestName;
    Meeting meeting = Meeting::fromJSON(
        readDocument(openRegularDocument(reached.descriptor, manifestName, manifest), manifest));
    if (meetingID.empty() || meeting.id() != meetingID) {
        throw CatalogError::invalid("The meeting at this location has changed. Reload the archive.");
    }
    if (!isFinished(meeting.state)) {
        throw CatalogError::invalid("Finish recording before opening its saved notes from search.");
    }
    return {std::move(reached.folder), reached.descriptor, std::move(meeting)};
}

} // namespace

std::vector<MomentMarker> SavedNoteSearchService::markers(int folderDescriptor, const fs::path& folder,
                                                          const std::string& meetingID,
                                                          const std::function<void()>& checkCancellation) {
    const fs::path file = folder / MomentArtifacts::fileName;
    FileDescriptor opened;
    try {
        opened = openRegularDocument(folderDescriptor, std::string(MomentArtifacts::fileName), file);
    } catch (const PosixError& error) {
        if (error.code() == ENOENT || error.code() == ENOTDIR) {
            return {}; // a meeting without saved notes
        }
        throw;
    }
    checkCancellation();
    return MomentArtifacts::decode(readDocument(opened, file), meetingID);
}

} // namespace mirvak
