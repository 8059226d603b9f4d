// Recovery of an interrupted capture: an operation of `Archive`.
//
// A capture worker that dies (crash, power loss, killed application)
// leaves a manifest still saying recording or paused, segments committed
// after the manifest was last written, and perhaps an unfinished
// `<UUID>.partial.mov`. Recovery trusts only the worker's commit protocol:
// a `<UUID>.segment.json` record is written after its media was renamed
// from `.partial.mov` and digested, so a record whose media still has the
// recorded size and digest proves a complete segment. Everything else in
// the folder is left exactly as it is.
#include "MirvakCore/archive/library/store/Archive.h"

#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"

#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Uuid.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view recordSuffix = ".segment.json";

const std::string interruptedWarning =
    "Capture interrupted. Committed segments recovered; unfinished files retained. Missing media was not recovered.";

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

void appendOnce(std::vector<std::string>& warnings, const std::string& text) {
    if (!contains(warnings, text)) {
        warnings.push_back(text);
    }
}

// The record, when it describes a complete media file of this folder that
// the manifest does not hold yet.
std::optional<Segment> provenSegment(const fs::path& folder, const fs::path& record, const Meeting& meeting) {
    Segment segment;
    try {
        segment = Archive::decode<Segment>(record);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const bool known = std::any_of(meeting.segments.begin(), meeting.segments.end(),
                                   [&](const Segment& existing) { return existing.id == segment.id; });
    if (known) {
        return std::nullopt;
    }
    if (!std::isfinite(segment.start) || segment.start < 0 || !std::isfinite(segment.duration) ||
        !(segment.duration > 0)) {
        return std::nullopt;
    }
    const std::optional<fs::path> media = Archive::safeMediaURL(segment.file, folder);
    if (!media) {
        return std::nullopt;
    }
    struct stat status {};
    if (::lstat(media->c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::int64_t>(status.st_size) != segment.bytes) {
        return std::nullopt;
    }
    try {
        if (Archive::hash(*media) != segment.sha256) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return segment;
}

// --- leftovers of killed writers --------------------------------------------

// How old a temporary item must be before it counts as abandoned: that of
// the temporary files of document replacement, since a transcript staging
// folder lives for the seconds of one save.
constexpr std::chrono::minutes staleAfter = abandonedTemporaryAge;

// Matching the names the writers give: ".mirvak-<UUID>.tmp" for the
// atomic replacement of documents (`isAtomicTemporaryName`),
// "transcripts/.staging-<UUID>" for transcript revisions, each UUID in its
// upper-case text form. Nothing else is ever removed.
bool isOurUuid(std::string_view text) {
    const std::optional<Uuid> uuid = Uuid::parse(text);
    return uuid && uuid->text() == text;
}

bool isStagingFolderName(std::string_view name) {
    constexpr std::string_view prefix = ".staging-";
    return name.starts_with(prefix) && isOurUuid(name.substr(prefix.size()));
}

// The entries of an open folder; none when it cannot be listed, since a
// folder the sweep cannot read holds nothing it could remove either.
std::vector<std::string> namesIn(int folder, const fs::path& path) {
    try {
        return folderEntryNames(folder, path.string(), "Cannot list");
    } catch (const PosixError&) {
        return {};
    }
}

bool isStale(const struct stat& status, std::chrono::system_clock::time_point now) {
    const auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec));
    return modified + staleAfter < now;
}

class LeftoverSweep {
public:
    LeftoverSweep() : now_(std::chrono::system_clock::now()), log_("Archive") {}

    // The abandoned temporary files directly in the open folder, and the
    // abandoned staging folders in its `transcripts` folder.
    void sweep(int folder, const fs::path& path) const {
        for (const auto& [name, code] : removeAbandonedTemporaryFiles(folder, now_)) {
            log_.error("Cannot remove abandoned temporary item " + (path / name).string() + ": " +
                       std::strerror(code));
        }
        FileDescriptor transcripts(::openat(folder, "transcripts", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (transcripts) {
            sweepStaging(transcripts.get(), path / "transcripts");
        }
        FileDescriptor processing(::openat(folder, "processing", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (processing) {
            FileDescriptor work(
                ::openat(processing.get(), "work", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (work) {
                sweepWork(work.get(), path / "processing" / "work");
            }
        }
    }

private:
    // The work folders of processing workers that were killed: a live
    // worker holds an exclusive flock on its work folder from the moment
    // it made it, and the kernel drops the lock with the process. A folder
    // that can be locked and was untouched for longer than a worker takes
    // to make and lock it goes, with everything in it (links inside are
    // removed, never followed).
    void sweepWork(int work, const fs::path& path) const {
        for (const std::string& name : namesIn(work, path)) {
            struct stat status {};
            if (name.starts_with('.') || ::fstatat(work, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(status.st_mode) || !isStale(status, now_)) {
                continue;
            }
            const FileDescriptor attempt(::openat(work, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!attempt || ::flock(attempt.get(), LOCK_EX | LOCK_NB) != 0) {
                continue; // its worker still runs
            }
            std::error_code error;
            fs::remove_all(path / name, error);
            if (error) {
                log_.error("Cannot remove abandoned work folder " + (path / name).string() + ": " + error.message());
            }
        }
    }

    void sweepStaging(int transcripts, const fs::path& path) const {
        for (const std::string& name : namesIn(transcripts, path)) {
            struct stat status {};
            if (!isStagingFolderName(name) ||
                ::fstatat(transcripts, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)) {
                continue;
            }
            FileDescriptor staging(::openat(transcripts, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!staging) {
                continue;
            }
            // A writer still filling the folder touches its files, so the
            // newest of them dates the folder. Only plain files are expected
            // inside; a folder holding anything else is left alone.
            bool stale = isStale(status, now_);
            std::vector<std::string> files;
            for (const std::string& inner : namesIn(staging.get(), path / name)) {
                struct stat innerStatus {};
                if (::fstatat(staging.get(), inner.c_str(), &innerStatus, AT_SYMLINK_NOFOLLOW) != 0 ||
                    S_ISDIR(innerStatus.st_mode)) {
                    stale = false;
                    break;
                }
                stale = stale && isStale(innerStatus, now_);
                files.push_back(inner);
            }
            if (!stale) {
                continue;
            }
            bool emptied = true;
            for (const std::string& file : files) {
                emptied = remove(staging.get(), file, 0, path / name / file) && emptied;
            }
            if (emptied) {
                remove(transcripts, name, AT_REMOVEDIR, path / name);
            }
        }
    }

    // unlinkat never follows a link; a failure is logged, never thrown,
    // since litter must not stop what the caller is doing.
    bool remove(int folder, const std::string& name, int flags, const fs::path& shown) const {
        if (::unlinkat(folder, name.c_str(), flags) == 0 || errno == ENOENT) {
            return true;
        }
        log_.error("Cannot remove abandoned temporary item " + shown.string() + ": " + std::strerror(errno));
        return false;
    }

    std::chrono::system_clock::time_point now_;
    SystemLog log_;
};

} // namespace

void Archive::removeAbandonedTemporaries(std::stop_token stop) const {
    struct Pending {
        fs::path path;
        std::size_t depth;
    };
    LeftoverSweep sweep;
    std::vector<Pending> pending{{root_, 0}};
    while (!pending.empty() && !stop.stop_requested()) {
        const Pending folder = std::move(pending.back());
        pending.pop_back();
        FileDescriptor open(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!open) {
            continue;
        }
        sweep.sweep(open.get(), folder.path);
        if (folder.depth == meetingFolderDepth) {
            continue;
        }
        for (const std::string& name : namesIn(open.get(), folder.path)) {
            struct stat status {};
            if ((folder.depth == 0 && name == ".trash") ||
                ::fstatat(open.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)) {
                continue;
            }
            pending.push_back({folder.path / name, folder.depth + 1});
        }
    }
}

Meeting Archive::recover(const fs::path& folder) const {
    if (FileDescriptor open{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)}) {
        LeftoverSweep().sweep(open.get(), folder);
    }
    // A user's words are never withdrawn by a machine's failure, also not
    // by an older build's withdrawal. What cannot be restored now stays set
    // aside for the next opening; the capture's repair goes on regardless.
    try {
        TranscriptArtifacts::restoreSetAsideCorrections(folder);
    } catch (const std::exception& error) {
        SystemLog("Archive").error("The corrections set aside at " + folder.string() +
                                   " could not be restored: " + error.what());
    }
    const Meeting stored = read(folder);
    Meeting meeting = stored;

    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (error) {
        throw PosixError(error.value(), folder.string(), "Cannot list");
    }
    // The listing order is the file system's; a fixed order makes the
    // recovered manifest the same whichever process repairs it.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        if (!name.ends_with(recordSuffix)) {
            continue;
        }
        if (std::optional<Segment> segment = provenSegment(folder, folder / name, meeting)) {
            meeting.segments.push_back(std::move(*segment));
        }
    }

    if (meeting.state == SessionState::recording || meeting.state == SessionState::paused) {
        meeting.state = SessionState::incomplete;
        appendOnce(meeting.warnings, interruptedWarning);
        try {
            event("recovered", "Unfinished session marked incomplete", folder);
        } catch (const Error& journalError) {
            appendOnce(meeting.warnings, "Cannot save recovery event: " + journalError.description());
        } catch (const std::exception& journalError) {
            appendOnce(meeting.warnings, std::string("Cannot save recovery event: ") + journalError.what());
        }
    }

    // The recorder recovers every meeting folder at each launch. Saving an
    // unchanged manifest would rewrite the whole library on every start and
    // race with other writers for nothing; a folder that needs no repair
    // is left untouched.
    if (meeting != stored) {
        save(meeting, folder);
    }
    return meeting;
}

} // namespace mirvak
