// Trash and restore of meeting folders: operations of `Archive`.
//
// A deleted meeting's whole folder moves to `<root>/.trash/<UUID>/` with a
// record of where it came from (`.mirvak-restore.json`, one JSON string
// holding the folder's path relative to the root). Every location is
// checked to stay inside the library, symbolic links are refused wherever
// they could redirect a move, a meeting moves only when its manifest names
// the identity the caller expects, and every move is an exclusive rename,
// so nothing that already exists is ever replaced.
#include "MirvakCore/archive/library/Archive.h"

#include "MirvakCore/archive/library/ArchiveTrashError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Uuid.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr const char* manifestName = "manifest.json";
constexpr const char* trashName = ".trash";
constexpr const char* restoreRecordName = ".mirvak-restore.json";

[[noreturn]] void refuse(const std::string& message) { throw ArchiveTrashError::invalid(message); }

// The location with every symbolic link resolved; the part that does not
// exist yet is kept as written.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::weakly_canonical(path, error);
    if (error) {
        throw PosixError(error.value(), path.string(), "Cannot resolve");
    }
    return standardizedPath(result);
}

std::vector<std::string> components(const fs::path& path) {
    std::vector<std::string> parts;
    for (const fs::path& part : path) {
        if (!part.empty()) {
            parts.push_back(part.string());
        }
    }
    return parts;
}

// Strictly below the root, and not in the Trash.
bool insideLibraryOutsideTrash(const fs::path& location, const fs::path& root) {
    const auto l = components(location);
    const auto r = components(root);
    return l.size() > r.size() && std::equal(r.begin(), r.end(), l.begin()) && l[r.size()] != trashName;
}

// `lstat`, with a missing item as no value; other failures are thrown.
std::optional<struct stat> statusOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw PosixError(errno, path.string(), "Cannot read");
    }
    return status;
}

struct stat existingStatusOf(const fs::path& path) {
    std::optional<struct stat> status = statusOf(path);
    if (!status) {
        throw PosixError(ENOENT, path.string(), "Cannot read");
    }
    return *status;
}

bool isUnfinished(SessionState state) { return state == SessionState::recording || state == SessionState::paused; }

// The Trash must be a real folder whose parent is the library root.
void checkTrashFolder(const fs::path& trash, const fs::path& resolvedRoot, const char* message) {
    struct stat status = existingStatusOf(trash);
    if (!S_ISDIR(status.st_mode) || resolved(trash).parent_path() != resolvedRoot) {
        refuse(message);
    }
}

// Checks one Trash entry and returns its meeting.
Meeting checkEntry(const fs::path& entry, const fs::path& trash) {
    if (!entry.is_absolute() || standardizedPath(entry).parent_path() != standardizedPath(trash)) {
        refuse("Choose a meeting in Mirvak\u2019s Trash.");
    }
    const char* damaged = "The Trash entry must have its own valid meeting folder and manifest.";
    if (!S_ISDIR(existingStatusOf(entry).st_mode)) {
        refuse(damaged);
    }
    std::optional<struct stat> manifest = statusOf(entry / manifestName);
    if (!manifest || !S_ISREG(manifest->st_mode)) {
        refuse(damaged);
    }
    Meeting meeting = Archive::read(entry);
    if (isUnfinished(meeting.state)) {
        refuse("An active or paused meeting cannot be restored.");
    }
    return meeting;
}

void sortNewestFirst(std::vector<Archive::Session>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(), [](const Archive::Session& a, const Archive::Session& b) {
        return a.second.startedAt > b.second.startedAt;
    });
}

void makeFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw PosixError(error.value(), folder.string(), "Cannot create folder");
    }
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

} // namespace

fs::path Archive::moveToTrash(const fs::path& folder, std::string_view meetingID) const {
    const char* outside = "The meeting must be inside the archive and outside Trash.";
    const fs::path standardRoot = standardizedPath(root_);
    const fs::path standardFolder = standardizedPath(folder);
    if (!standardRoot.is_absolute() || !standardFolder.is_absolute() ||
        !insideLibraryOutsideTrash(standardFolder, standardRoot)) {
        refuse(outside);
    }
    const fs::path resolvedRoot = resolved(standardRoot);
    const fs::path resolvedFolder = resolved(standardFolder);
    if (!insideLibraryOutsideTrash(resolvedFolder, resolvedRoot)) {
        refuse(outside);
    }

    if (!S_ISDIR(existingStatusOf(standardFolder).st_mode)) {
        refuse("The meeting folder cannot be a symbolic link.");
    }
    const fs::path manifest = standardFolder / manifestName;
    std::optional<struct stat> manifestStatus = statusOf(manifest);
    if (!manifestStatus || !S_ISREG(manifestStatus->st_mode) || resolved(manifest).parent_path() != resolvedFolder) {
        refuse("The meeting must have its own valid manifest.");
    }

    const Meeting meeting = read(standardFolder);
    if (meetingID.empty() || meetingID != meeting.id()) {
        refuse("The meeting folder belongs to a different meeting.");
    }
    if (isUnfinished(meeting.state)) {
        refuse("Stop recording before moving this meeting to Trash.");
    }

    const fs::path trash = standardRoot / trashName;
    if (std::optional<struct stat> status = statusOf(trash); status && S_ISLNK(status->st_mode)) {
        refuse("The app Trash folder cannot be a symbolic link.");
    }
    if (!statusOf(trash)) {
        makeFolders(trash);
    }
    checkTrashFolder(trash, resolvedRoot, "The app Trash folder must remain inside the archive.");

    const fs::path entry = trash / Uuid::random().text();
    publishExclusively(standardFolder, entry, "Cannot move the meeting to Trash");

    std::string relative;
    const auto rootParts = components(standardRoot);
    const auto folderParts = components(standardFolder);
    for (std::size_t i = rootParts.size(); i < folderParts.size(); ++i) {
        relative += (relative.empty() ? "" : "/") + folderParts[i];
    }
    try {
        encode(relative, entry / restoreRecordName);
    } catch (...) {
        const std::exception_ptr writeError = std::current_exception();
        try {
            publishExclusively(entry, standardFolder, "Cannot move the meeting back from Trash");
        } catch (...) {
            refuse("The recording is preserved in Trash, but saving its restoration path failed: " +
                   describe(writeError));
        }
        std::rethrow_exception(writeError);
    }
    return entry;
}

std::vector<Archive::Session> Archive::trashedSessions(const ReportCallback& report) const {
    const fs::path trash = standardizedPath(root_) / trashName;
    if (!statusOf(trash)) {
        return {};
    }
    checkTrashFolder(trash, resolved(standardizedPath(root_)), "Trash must be a folder inside this archive.");

    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(trash, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    if (error) {
        throw PosixError(error.value(), trash.string(), "Cannot list");
    }
    // A fixed order keeps listings of equal start times reproducible.
    std::sort(entries.begin(), entries.end());

    std::vector<Session> sessions;
    for (const fs::path& entry : entries) {
        try {
            sessions.emplace_back(entry, checkEntry(entry, trash));
        } catch (const Error& problem) {
            if (!report) {
                throw;
            }
            report(entry, problem);
        }
    }
    sortNewestFirst(sessions);
    return sessions;
}

fs::path Archive::restoreFromTrash(const fs::path& entry, std::string_view meetingID) const {
    const fs::path standardRoot = standardizedPath(root_);
    const fs::path resolvedRoot = resolved(standardRoot);
    const fs::path trash = standardRoot / trashName;
    checkTrashFolder(trash, resolvedRoot, "Trash must be a folder inside this archive.");
    const Meeting meeting = checkEntry(entry, trash);
    if (meeting.id() != meetingID) {
        refuse("This Trash folder belongs to another meeting.");
    }

    // One damaged meeting elsewhere in the library must not block this
    // restore: a folder that cannot be read is logged and passed over in the
    // search for a clash of ids (the meeting being restored was checked
    // strictly above).
    const ReportCallback skipUnreadable = [](const fs::path& location, const Error& problem) {
        SystemLog("Archive").error("Skipped an unreadable meeting folder while restoring from Trash: " +
                                   location.string() + ": " + problem.description());
    };
    for (const Session& session : sessions(skipUnreadable)) {
        if (session.second.id() == meeting.id()) {
            refuse("A meeting with this identity already exists in the archive. Both copies have been kept.");
        }
    }

    std::string relative;
    const fs::path record = entry / restoreRecordName;
    if (std::optional<struct stat> status = statusOf(record)) {
        if (S_ISLNK(status->st_mode)) {
            refuse("Restoration metadata cannot be a symbolic link.");
        }
        relative = decode<std::string>(record);
    } else {
        relative = relativeMeetingFolder(meeting).string();
    }

    // The record is text anyone could have edited. A NUL would end the path
    // the kernel sees early, so the checks below would examine one place
    // and the folders be made at another; it is refused before anything on
    // disk is looked at.
    if (relative.find('\0') != std::string::npos) {
        refuse("The saved restoration path is invalid.");
    }
    const std::vector<std::string> parts = split(relative, '/');
    for (const std::string& part : parts) {
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) {
            refuse("The saved restoration path is invalid.");
        }
    }
    if (parts.front() == trashName) {
        refuse("The saved restoration path is invalid.");
    }

    fs::path location = standardRoot;
    for (const std::string& part : parts) {
        location /= part;
        struct stat status {};
        if (::lstat(location.c_str(), &status) == 0) {
            if (S_ISLNK(status.st_mode)) {
                refuse("The restoration path cannot pass through a symbolic link. The recording remains in Trash.");
            }
        } else if (errno != ENOENT && errno != ENOTDIR) {
            throw PosixError(errno, location.string(), "Cannot read");
        }
    }

    const fs::path target = standardizedPath(location);
    const auto rootParts = components(resolvedRoot);
    const auto targetParts = components(resolved(target));
    const bool staysInside = targetParts.size() > rootParts.size() &&
                             std::equal(rootParts.begin(), rootParts.end(), targetParts.begin()) &&
                             std::find(parts.begin(), parts.end(), trashName) == parts.end();
    if (!staysInside || statusOf(target)) {
        refuse("The restoration destination is occupied or outside the archive. The recording remains in Trash.");
    }

    makeFolders(target.parent_path());
    // Exclusive: a folder that appeared at the target meanwhile is never
    // replaced, and the entry stays in the Trash.
    publishExclusively(standardizedPath(entry), target, "Cannot restore the meeting from Trash");
    return target;
}

} // namespace mirvak
