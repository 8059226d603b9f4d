#include "MirvakCore/archive/library/store/Archive.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fmt/format.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr const char* manifestName = "manifest.json";
constexpr const char* journalName = "events.jsonl";
constexpr const char* unexpectedFileType = "A saved artifact has an unexpected file type or symbolic link.";
constexpr const char* outsideArchive = "The meeting must be inside the archive and outside Trash.";

// Reads a whole regular file below `directory` (AT_FDCWD for a path). The
// last component is never followed when it is a symbolic link, and a FIFO
// or device is refused before it is read, so a planted entry can neither
// redirect nor stall a reader.
std::string readRegularFileAt(int directory, const fs::path& name, const fs::path& shown,
                              std::int64_t maximumBytes = documentLimits::document) {
    std::optional<FileDescriptor> file = openRegularFile(directory, name, O_RDONLY, shown.string(), "Cannot read");
    if (!file) {
        throw CatalogError::invalid(unexpectedFileType);
    }
    return readDocumentFromDescriptor(file->get(), maximumBytes, shown.string(), "Cannot read");
}

std::time_t wholeSeconds(const Date& date) {
    if (!std::isfinite(date.secondsSince1970) ||
        std::abs(date.secondsSince1970) > static_cast<double>(std::numeric_limits<std::int32_t>::max()) * 1000) {
        throw CatalogError::invalid("The meeting's start time cannot name a folder.");
    }
    return static_cast<std::time_t>(std::floor(date.secondsSince1970));
}

std::string createdDetail(const Meeting& meeting) {
    const std::string mode = meeting.detection ? "Automatic" : "Manual";
    const RecordingQuality q = meeting.quality.value_or(RecordingQuality::standard()).normalized();
    const std::string video = q.recordsVideo ? fmt::format("SDR H.264 up to {}p/{}fps; {} bps video target",
                                                           height(q.resolution), q.frameRate, q.videoBitrate)
                                             : std::string("audio only");
    const std::string audio = q.audioBitrate ? fmt::format("{} bps AAC target per track", *q.audioBitrate)
                                             : std::string("automatic AAC bitrate");
    return mode + " capture; " + video + "; " + audio +
           "; 30s segments; app audio may mix browser tabs; selected microphone";
}

// Opens (creating when missing) one folder below an open folder, refusing a
// symbolic link in its place.
FileDescriptor openOrMakeFolder(int parent, const std::string& name, const fs::path& shown) {
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
        throw PosixError(errno, shown.string(), "Cannot create folder");
    }
    FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        const int code = errno;
        struct stat status {};
        // With O_DIRECTORY a link reports ENOTDIR rather than ELOOP.
        if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
            throw CatalogError::invalid(outsideArchive);
        }
        throw PosixError(code, shown.string(), "Cannot open folder");
    }
    return folder;
}

// The bytes one journal append has put into the file so far, so that a
// failed append can take them back: a reader must never find half a line,
// and the next append must not be glued onto one. Only a run of bytes
// that still ends the file is removed; when another process appended
// after it, cutting it out would take that process's line too.
class JournalAppend {
public:
    explicit JournalAppend(int descriptor) : descriptor_(descriptor) {}

    // After a successful write of `count` bytes (O_APPEND leaves the
    // offset just after them).
    void wrote(ssize_t count) {
        const off_t end = ::lseek(descriptor_, 0, SEEK_CUR);
        if (end < 0) {
            whole_ = false;
            return;
        }
        if (start_ < 0) {
            start_ = end - count;
        } else if (end - count != end_) {
            whole_ = false; // another process appended between our writes
        }
        end_ = end;
    }

    void takeBack() const {
        struct stat status {};
        if (start_ >= 0 && whole_ && ::fstat(descriptor_, &status) == 0 && status.st_size == end_) {
            if (::ftruncate(descriptor_, start_) == 0) {
                ::fsync(descriptor_);
            }
        }
    }

private:
    int descriptor_;
    off_t start_ = -1;
    off_t end_ = -1;
    bool whole_ = true;
};

// The library walk. Each open folder is one frame on an explicit stack, so
// the call stack never limits it. Every manifest outside the Trash counts,
// at any depth; at most maximumWalkDepth + 1 descriptors are open at once,
// and a folder deeper than that is a walk problem like an unreadable one.
// Entries are visited in name order, each folder
// before the entries after it, which fixes the order of meetings that
// started at the same instant.
// A listing on several threads hands them the folders at one depth of the
// library (the first depth with at least this many, up to the last depth
// tried), each to be walked whole by one thread.
constexpr std::size_t kFoldersForThreads = 64;
constexpr std::size_t kDeepestSplit = 4;

using Identity = Archive::ManifestCache::Identity;

} // namespace

// Meetings decoded from a library's manifests by its listings through a
// cache, by the manifest's path, each with the identity of the file it was
// decoded from. Holds no meeting alive: an entry serves only while some
// listing's cache or a caller's rows hold its meeting. Entries whose
// meetings are gone are swept out as the memo grows.
class ManifestMemo {
public:
    // Whether the memo has an entry for the manifest at `key` (alive or
    // not): only then is the manifest worth a look at its identity.
    bool knows(const std::string& key) const {
        std::lock_guard lock(mutex_);
        return byPath_.contains(key);
    }

    // The meeting decoded from the manifest at `key` when the file had
    // `identity`, while someone still holds it.
    std::shared_ptr<const Meeting> find(const std::string& key, const Identity& identity) const {
        std::lock_guard lock(mutex_);
        const auto found = byPath_.find(key);
        if (found == byPath_.end() || found->second.identity != identity) {
            return nullptr;
        }
        return found->second.meeting.lock();
    }

    // Remembers the meeting of a manifest whose times lay before the
    // listing that read it.
    void keep(const std::string& key, const Identity& identity, const std::shared_ptr<const Meeting>& meeting) {
        std::lock_guard lock(mutex_);
        byPath_.insert_or_assign(key, Kept{identity, meeting});
        if (byPath_.size() > 2 * sizeAfterSweep_ + 1024) {
            std::erase_if(byPath_, [](const auto& entry) { return entry.second.meeting.expired(); });
            sizeAfterSweep_ = byPath_.size();
        }
    }

private:
    struct Kept {
        Identity identity;
        std::weak_ptr<const Meeting> meeting;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Kept> byPath_;
    std::size_t sizeAfterSweep_ = 0;
};

namespace {

// Whether a file's or folder's times lie in a clock tick before `started`
// (the coarse clock the kernel stamps files with): a change after the
// listing then shows in them.
bool settledBefore(const Identity& identity, const timespec& started) {
    const auto before = [&](std::int64_t seconds, std::int64_t nanoseconds) {
        return seconds < started.tv_sec || (seconds == started.tv_sec && nanoseconds < started.tv_nsec);
    };
    return before(identity.modifiedSeconds, identity.modifiedNanoseconds) &&
           before(identity.changedSeconds, identity.changedNanoseconds);
}

struct Walk {
    // What the walk knows of an entry of a folder taken over from the
    // previous listing, or learns while it looks at one it listed.
    enum class Kind : char { unknown,
                             manifest,
                             folder,
                             passedOver };

    struct Frame {
        FileDescriptor folder;
        fs::path path;
        std::vector<std::string> names;
        std::size_t next = 0;
        std::size_t depth = 0;
        // With a cache: one kind per name, the folder's identity, and
        // whether its listing may be kept for the next walk (not when an
        // entry could not be looked at or changed while it was).
        std::vector<Kind> kinds{};
        Identity identity{};
        bool keep = false;
        // A copy of `folder` that the folders set aside from it share, made
        // at the first of them.
        std::shared_ptr<const FileDescriptor> shared{};
    };

    const LibraryFolders& folders;
    const Archive::ReportCallback& report;
    // The meetings found, shared with the cache when there is one.
    std::vector<std::pair<fs::path, std::shared_ptr<const Meeting>>> sessions;
    std::exception_ptr failure;
    // With a cache: what the previous listing decoded, and what this one
    // met (which becomes the cache when the walk is done).
    Archive::ManifestCache* cache = nullptr;
    ManifestMemo* memo = nullptr;
    std::unordered_map<std::string, Archive::ManifestCache::Decoded> met;
    std::size_t decoded = 0;
    // With a depth to split at, folders at that depth are not entered but
    // set aside, in walk order, each with the number of sessions found
    // before it. A set-aside folder is opened only when it is walked: the
    // folders above the split are few, but those at it can be thousands,
    // more than the process may hold open at once.
    std::optional<std::size_t> splitDepth{};
    struct SetAside {
        std::shared_ptr<const FileDescriptor> parent;
        std::string name;
        fs::path path;
        std::size_t sessionsBefore = 0;
    };
    std::vector<SetAside> setAside{};
    // With a cache: the start of the listing on the kernel's coarse clock,
    // whether folder listings are taken over (only from the kernel's own
    // folders: a test's folders fail on purpose at each look), and the
    // folders this walk met.
    timespec started{};
    bool reuseFolders = false;
    // Looked at before each entry: a stop fails the walk, and so the
    // listing, as a problem that no report takes would.
    std::stop_token stop{};
    std::unordered_map<std::string, Archive::ManifestCache::Folder> metFolders{};
    std::size_t listed = 0;
    // Whether every manifest met was the previous listing's, unchanged, and
    // nothing was reported.
    bool sameAsBefore = true;

    std::shared_ptr<const Meeting> readManifest(int folder, const std::string& name, const fs::path& location) {
        if (!cache) {
            sameAsBefore = false;
            return std::make_shared<Meeting>(
                Meeting::fromJSON(json::parse(readRegularFileAt(folder, name, location))));
        }
        // Walks of other parts of the library may look into the cache
        // meanwhile, and a walk above them may read the same manifest
        // again, so the cache keeps its entries; it is replaced when the
        // listing is done.
        const std::string key = location.string();
        const auto known = cache->manifests.find(key);
        struct stat status {};
        const bool knownSettled = known != cache->manifests.end() && known->second.settled;
        if ((knownSettled || (memo && memo->knows(key))) && folders.status(folder, name, location, status) == 0 &&
            S_ISREG(status.st_mode)) {
            const Identity identity = Identity::of(status);
            // The memo first: it has the copy the other listings of the
            // library hold now, where this cache may still keep an older
            // one of equal value.
            if (memo) {
                if (std::shared_ptr<const Meeting> shared = memo->find(key, identity)) {
                    if (!knownSettled || known->second.identity != identity) {
                        sameAsBefore = false; // new to this cache, or changed since it was read
                    }
                    return met.insert_or_assign(key, Archive::ManifestCache::Decoded{identity, std::move(shared), true, {}})
                        .first->second.meeting;
                }
            }
            if (knownSettled && identity == known->second.identity) {
                return met.emplace(key, known->second).first->second.meeting;
            }
        }
        std::optional<FileDescriptor> file = openRegularFile(folder, name, O_RDONLY, location.string(), "Cannot read");
        if (!file) {
            throw CatalogError::invalid(unexpectedFileType);
        }
        if (::fstat(file->get(), &status) != 0) {
            throw PosixError(errno, location.string(), "Cannot read");
        }
        const Identity identity = Identity::of(status);
        std::string bytes = readAllFromDescriptor(file->get(), key, "Cannot read");
        const bool settled = settledBefore(identity, started);
        if (known != cache->manifests.end() && known->second.identity == identity && !known->second.settled &&
            known->second.bytes == bytes) {
            // Read in the tick it was written and unchanged since.
            Archive::ManifestCache::Decoded& kept = met.insert_or_assign(key, known->second).first->second;
            kept.settled = settled;
            if (settled) {
                kept.bytes.clear();
                if (memo) {
                    memo->keep(key, identity, kept.meeting);
                }
            }
            return kept.meeting;
        }
        auto meeting = std::make_shared<Meeting>(Meeting::fromJSON(json::parse(bytes)));
        ++decoded;
        sameAsBefore = false;
        if (memo && settled) {
            memo->keep(key, identity, meeting);
        }
        met.insert_or_assign(key, Archive::ManifestCache::Decoded{identity, meeting, settled,
                                                                  settled ? std::string() : std::move(bytes)});
        return meeting;
    }

    // Keeps the listing of a folder whose entries were all looked at.
    void keepListing(Frame& frame) {
        if (!frame.keep) {
            return;
        }
        Archive::ManifestCache::Folder kept{frame.identity, settledBefore(frame.identity, started), {}, {}};
        for (std::size_t index = 0; index < frame.names.size(); ++index) {
            if (frame.kinds[index] == Kind::manifest || frame.kinds[index] == Kind::folder) {
                kept.names.push_back(std::move(frame.names[index]));
                kept.isFolder.push_back(frame.kinds[index] == Kind::folder);
            }
        }
        metFolders.insert_or_assign(frame.path.string(), std::move(kept));
    }

    // Hands a problem to the report callback, or remembers it and asks the
    // walk to stop. Returns whether the walk may go on.
    bool problem(const fs::path& location, const std::exception_ptr& error, bool isRoot) {
        sameAsBefore = false;
        if (report && !isRoot) {
            try {
                std::rethrow_exception(error);
            } catch (const Error& known) {
                report(location, known);
            } catch (const std::exception& other) {
                report(location, Error(other.what()));
            }
            return true;
        }
        failure = error;
        return false;
    }

    // Pushes a frame for an opened folder. Returns false once the walk has
    // to stop.
    bool enter(std::vector<Frame>& stack, FileDescriptor folder, const fs::path& path, std::size_t depth) {
        Frame frame{FileDescriptor(), path, {}, 0, depth};
        struct stat status {};
        if (reuseFolders && ::fstat(folder.get(), &status) == 0) {
            frame.identity = Identity::of(status);
            frame.keep = true;
            if (const auto known = cache->folders.find(path.string());
                known != cache->folders.end() && known->second.settled && known->second.identity == frame.identity) {
                frame.names = known->second.names;
                for (const bool isFolder : known->second.isFolder) {
                    frame.kinds.push_back(isFolder ? Kind::folder : Kind::manifest);
                }
                frame.folder = std::move(folder);
                stack.push_back(std::move(frame));
                return true;
            }
        }
        if (const int code = folders.list(folder.get(), path, frame.names)) {
            return problem(path, std::make_exception_ptr(PosixError(code, path.string(), "Cannot list")), depth == 0);
        }
        ++listed;
        // A fixed order keeps listings of equal start times reproducible.
        std::sort(frame.names.begin(), frame.names.end());
        if (frame.keep) {
            frame.kinds.assign(frame.names.size(), Kind::unknown);
        }
        frame.folder = std::move(folder);
        stack.push_back(std::move(frame));
        return true;
    }

    // Looks at one entry of the folder on top of the stack. Returns false
    // once the walk has to stop.
    bool visit(std::vector<Frame>& stack, const std::string& name) {
        Frame& frame = stack.back();
        const std::size_t index = frame.next - 1;
        const Kind known = frame.kinds.empty() ? Kind::unknown : frame.kinds[index];
        const auto learn = [&](Kind kind) {
            if (!frame.kinds.empty()) {
                frame.kinds[index] = kind;
            }
        };
        if (frame.depth == 0 && name == ".trash") {
            learn(Kind::passedOver);
            return true;
        }
        const fs::path location = frame.path / name;
        if (name == manifestName) {
            learn(Kind::manifest);
            try {
                sessions.emplace_back(frame.path, readManifest(frame.folder.get(), name, location));
            } catch (...) {
                frame.keep = false;
                return problem(location, std::current_exception(), false);
            }
            return true;
        }
        if (known != Kind::folder) {
            struct stat status {};
            if (const int code = folders.status(frame.folder.get(), name, location, status)) {
                frame.keep = false;
                if (code == ENOENT) {
                    return true; // gone since the listing
                }
                return problem(location,
                               std::make_exception_ptr(PosixError(code, location.string(), "Cannot read")), false);
            }
            if (!S_ISDIR(status.st_mode)) {
                learn(Kind::passedOver);
                return true; // media, documents and symbolic links are passed over
            }
            learn(Kind::folder);
        }
        const std::size_t depth = frame.depth + 1;
        if (splitDepth && depth == *splitDepth && depth <= Archive::maximumWalkDepth) {
            if (!frame.shared) {
                FileDescriptor copy(::fcntl(frame.folder.get(), F_DUPFD_CLOEXEC, 0));
                if (!copy) {
                    const int code = errno;
                    frame.keep = false;
                    return problem(frame.path,
                                   std::make_exception_ptr(PosixError(code, frame.path.string(), "Cannot open")),
                                   false);
                }
                frame.shared = std::make_shared<const FileDescriptor>(std::move(copy));
            }
            setAside.push_back(SetAside{frame.shared, name, location, sessions.size()});
            return true;
        }
        FileDescriptor child;
        if (!openFolder(frame.folder.get(), name, location, child)) {
            frame.keep = false;
            return !failure;
        }
        if (depth > Archive::maximumWalkDepth) {
            frame.keep = false;
            return problem(location,
                           std::make_exception_ptr(PosixError(ENAMETOOLONG, location.string(), "Cannot open")),
                           false);
        }
        return enter(stack, std::move(child), location, depth); // `frame` may move here
    }

    // Opens the folder `name` inside `parent` into `child`. False when it
    // was not opened: either it was replaced since it was examined (nothing
    // to walk; `child` is left empty and `failure` unset) or opening it is
    // the walk's problem, which `problem` has taken.
    bool openFolder(int parent, const std::string& name, const fs::path& location, FileDescriptor& child) {
        if (const int code = folders.open(parent, name, location, child)) {
            if (code == ENOENT || code == ELOOP || code == ENOTDIR) {
                return false;
            }
            problem(location, std::make_exception_ptr(PosixError(code, location.string(), "Cannot open")), false);
            return false;
        }
        return true;
    }

    // Walks a folder set aside by a walk above it.
    void run(const SetAside& folder, std::size_t depth) {
        FileDescriptor child;
        if (!openFolder(folder.parent->get(), folder.name, folder.path, child)) {
            return;
        }
        std::vector<Frame> stack;
        if (enter(stack, std::move(child), folder.path, depth)) {
            run(stack);
        }
    }

    void run(FileDescriptor root, const fs::path& path) {
        std::vector<Frame> stack;
        if (!enter(stack, std::move(root), path, 0)) {
            return;
        }
        run(stack);
    }

    // Walks the entries of the frames on `stack`, depth first.
    void run(std::vector<Frame>& stack) {
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.names.size()) {
                keepListing(frame);
                stack.pop_back();
                continue;
            }
            if (stop.stop_requested()) {
                failure = std::make_exception_ptr(CancellationError());
                return;
            }
            const std::string name = frame.names[frame.next++];
            if (!visit(stack, name)) {
                return;
            }
        }
    }
};

} // namespace

Archive::ManifestCache::Identity Archive::ManifestCache::Identity::of(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec), static_cast<std::int64_t>(status.st_ctim.tv_sec),
            static_cast<std::int64_t>(status.st_ctim.tv_nsec), static_cast<std::uint32_t>(status.st_mode)};
}

Archive::Archive(fs::path root, std::shared_ptr<const LibraryFolders> folders)
    : root_(std::move(root)), folders_(folders ? std::move(folders) : LibraryFolders::system()),
      memo_(std::make_shared<ManifestMemo>()) {}

const fs::path& Archive::applicationSupportRoot() {
    static const fs::path location = xdg::applicationSupport();
    return location;
}

const fs::path& Archive::legacyRoot() {
    static const fs::path location = applicationSupportRoot() / "Archive";
    return location;
}

const fs::path& Archive::defaultRoot() {
    static const fs::path location = xdg::videosFolder() / "Mirvak";
    return location;
}

fs::path Archive::supportRoot(const fs::path& root) {
    const fs::path standard = standardizedPath(root);
    if (standard == standardizedPath(defaultRoot()) || standard == standardizedPath(legacyRoot())) {
        return applicationSupportRoot();
    }
    return standard.parent_path();
}

fs::path Archive::relativeMeetingFolder(const Meeting& meeting) {
    const std::string& id = meeting.id();
    if (id.empty() || id.find('/') != std::string::npos || id.find('\0') != std::string::npos) {
        throw CatalogError::invalid(outsideArchive);
    }
    const std::time_t seconds = wholeSeconds(meeting.startedAt);
    // The machine's zone as it is now: TZ may have changed since the
    // process started.
    ::tzset();
    std::tm local{};
    std::tm utc{};
    if (::localtime_r(&seconds, &local) == nullptr || ::gmtime_r(&seconds, &utc) == nullptr) {
        throw CatalogError::invalid("The meeting's start time cannot name a folder.");
    }
    const std::string day =
        fmt::format("{:04}/{:02}/{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const std::string stamp = fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                                          utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return fs::path(day) / (stamp + "_" + id);
}

fs::path Archive::create(const Meeting& meeting) const {
    const fs::path relative = relativeMeetingFolder(meeting);
    std::error_code error;
    fs::create_directories(root_, error);
    if (error) {
        throw PosixError(error.value(), root_.string(), "Cannot create folder");
    }
    FileDescriptor current(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current) {
        throw PosixError(errno, root_.string(), "Cannot open folder");
    }
    fs::path folder = root_;
    for (const fs::path& component : relative) {
        folder /= component;
        current = openOrMakeFolder(current.get(), component.string(), folder);
    }
    save(meeting, folder);
    event("created", createdDetail(meeting), folder);
    return folder;
}

Meeting Archive::read(const fs::path& folder) {
    return Meeting::fromJSON(decodeJson(folder / manifestName));
}

void Archive::save(const Meeting& meeting, const fs::path& folder) {
    encodeJson(meeting.toJSON(), folder / manifestName);
}

void Archive::encodeJson(const nlohmann::json& value, const fs::path& file) {
    writeFileAtomically(file, json::pretty(value));
}

nlohmann::json Archive::decodeJson(const fs::path& file, std::int64_t maximumBytes) {
    return json::parse(readRegularFileAt(AT_FDCWD, file, file, maximumBytes));
}

void Archive::event(std::string_view kind, std::string_view detail, const fs::path& folder) {
    nlohmann::json line = nlohmann::json::object();
    line["detail"] = std::string(detail);
    line["kind"] = std::string(kind);
    line["uptime"] = hostUptime();
    line["utc"] = Date::now().iso8601();
    std::string text = json::compact(line, json::SlashStyle::escaped);
    text.push_back('\n');

    const fs::path file = folder / journalName;
    // O_APPEND makes each write land at the end even when other processes
    // append at the same moment; O_NOFOLLOW keeps a planted link from
    // redirecting the journal; O_NONBLOCK keeps a planted FIFO from
    // stalling the caller.
    std::optional<FileDescriptor> journal =
        openRegularFile(AT_FDCWD, file, O_WRONLY | O_APPEND | O_CREAT, file.string(), "Cannot open journal", 0644);
    if (!journal) {
        throw CatalogError::invalid(unexpectedFileType);
    }
    // Written here rather than by writeAllToDescriptor: taking a failed
    // append back needs to know which of its bytes reached the file.
    JournalAppend append{journal->get()};
    try {
        std::string_view pending = text;
        while (!pending.empty()) {
            ssize_t written = ::write(journal->get(), pending.data(), pending.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw PosixError(errno, file.string(), "Cannot write journal");
            }
            append.wrote(written);
            pending.remove_prefix(static_cast<std::size_t>(written));
        }
        if (::fsync(journal->get()) != 0) {
            throw PosixError(errno, file.string(), "Cannot synchronise journal");
        }
    } catch (...) {
        append.takeBack();
        throw;
    }
}

std::vector<nlohmann::json> Archive::events(const fs::path& folder) {
    const fs::path file = folder / journalName;
    std::string text;
    try {
        text = readRegularFileAt(AT_FDCWD, file, file);
    } catch (const PosixError& error) {
        if (error.code() == ENOENT) {
            return {};
        }
        throw;
    }
    std::vector<nlohmann::json> lines;
    std::size_t begin = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        try {
            nlohmann::json line = json::parse(std::string_view(text).substr(begin, end - begin));
            if (line.is_object()) {
                lines.push_back(std::move(line));
            }
        } catch (const json::DecodingError&) {
            // torn: skipped
        }
        begin = end + 1;
    }
    // Whatever follows the last line feed is a line still being written or
    // torn by a crash.
    return lines;
}

std::string Archive::hash(const fs::path& file) {
    std::optional<FileDescriptor> opened = openRegularFile(AT_FDCWD, file, O_RDONLY, file.string(), "Cannot read");
    if (!opened) {
        throw CatalogError::invalid(unexpectedFileType);
    }
    return sha256HexOfDescriptor(opened->get(), file.string());
}

std::int64_t Archive::availableBytes(const fs::path& location) {
    struct statvfs volume {};
    if (::statvfs(location.c_str(), &volume) != 0) {
        throw PosixError(errno, location.string(), "Cannot read volume attributes");
    }
    const auto blockSize = static_cast<unsigned long long>(volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize);
    const auto blocks = static_cast<unsigned long long>(volume.f_bavail);
    const auto maximum = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    if (blockSize != 0 && blocks > maximum / blockSize) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(blocks * blockSize);
}

namespace {

// The sessions of a listing as values: a meeting only the listing holds is
// moved, any other copied.
std::vector<Archive::Session> copiedSessions(std::vector<Archive::SharedSession> shared) {
    std::vector<Archive::Session> sessions;
    sessions.reserve(shared.size());
    for (auto& [folder, meeting] : shared) {
        if (meeting.use_count() == 1) {
            // Made by this walk alone, as a Meeting that is not const.
            sessions.emplace_back(std::move(folder), std::move(const_cast<Meeting&>(*meeting)));
        } else {
            sessions.emplace_back(std::move(folder), *meeting);
        }
    }
    return sessions;
}

} // namespace

std::vector<Archive::Session> Archive::sessions(const ReportCallback& report, std::stop_token stop) const {
    return copiedSessions(*listSessions(report, nullptr, false, std::move(stop)));
}

std::vector<Archive::Session> Archive::sessions(const ReportCallback& report, ManifestCache& cache,
                                                std::stop_token stop) const {
    return copiedSessions(*listSessions(report, &cache, false, std::move(stop)));
}

std::vector<Archive::SharedSession> Archive::sharedSessions(const ReportCallback& report, ManifestCache& cache,
                                                            std::stop_token stop) const {
    return *listSessions(report, &cache, false, std::move(stop));
}

std::optional<std::vector<Archive::SharedSession>> Archive::sessionsIfChanged(const ReportCallback& report,
                                                                              ManifestCache& cache,
                                                                              std::stop_token stop) const {
    return listSessions(report, &cache, true, std::move(stop));
}

bool Archive::shareMeeting(ManifestCache& cache, const fs::path& folder, std::shared_ptr<const Meeting> meeting) const {
    const std::string key = (folder / manifestName).string();
    const auto found = cache.manifests.find(key);
    if (!meeting || found == cache.manifests.end() || !found->second.meeting) {
        return false;
    }
    ManifestCache::Decoded& decoded = found->second;
    if (decoded.meeting != meeting && !(*decoded.meeting == *meeting)) {
        return false;
    }
    decoded.meeting = std::move(meeting);
    if (decoded.settled) {
        memo_->keep(key, decoded.identity, decoded.meeting);
    }
    return true;
}

std::optional<std::vector<Archive::SharedSession>> Archive::listSessions(const ReportCallback& report,
                                                                         ManifestCache* cache,
                                                                         bool nothingWhenUnchanged,
                                                                         std::stop_token stop) const {
    struct stat status {};
    if (::stat(root_.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return std::vector<SharedSession>{}; // a listing, not "unchanged"
        }
        throw PosixError(errno, root_.string(), "Cannot read library");
    }
    if (!S_ISDIR(status.st_mode)) {
        throw PosixError(ENOTDIR, root_.string(), "Cannot read library");
    }
    FileDescriptor rootFolder(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFolder) {
        throw PosixError(errno, root_.string(), "Cannot read library");
    }
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    const bool reuseFolders = cache && folders_ == LibraryFolders::system();
    const auto makeWalk = [&] {
        Walk made{*folders_, report, {}, nullptr, cache, cache ? memo_.get() : nullptr, {}};
        made.started = started;
        made.reuseFolders = reuseFolders;
        made.stop = stop;
        return made;
    };
    Walk walk = makeWalk();
    if (cache) {
        cache->decodedByLastListing = 0;
        cache->foldersListedByLastListing = 0;
    }
    // A large library is walked on several threads: the folders at one
    // depth are set aside by a walk above them and each walked whole by one
    // thread; their findings put in their places are those of one walk,
    // and the first failure in walk order fails the listing as it would
    // have stopped the walk. Problems that are reported rather than thrown,
    // and folders that are not the kernel's, keep the one walk, whose
    // callbacks may not expect other threads.
    const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 16);
    if (report || folders_ != LibraryFolders::system() || threads < 2) {
        walk.run(std::move(rootFolder), root_);
    } else {
        for (std::size_t depth = 1;; ++depth) {
            Walk above = makeWalk();
            above.splitDepth = depth;
            FileDescriptor root(::fcntl(rootFolder.get(), F_DUPFD_CLOEXEC, 0));
            if (!root) {
                throw PosixError(errno, root_.string(), "Cannot read library");
            }
            above.run(std::move(root), root_);
            if (above.setAside.size() >= kFoldersForThreads || depth == kDeepestSplit || above.failure ||
                above.setAside.empty()) {
                walk.sessions = std::move(above.sessions);
                walk.failure = above.failure;
                walk.met = std::move(above.met);
                walk.decoded = above.decoded;
                walk.splitDepth = above.splitDepth;
                walk.setAside = std::move(above.setAside);
                walk.metFolders = std::move(above.metFolders);
                walk.listed = above.listed;
                walk.sameAsBefore = above.sameAsBefore;
                break;
            }
        }
        std::vector<Walk> parts;
        parts.reserve(walk.setAside.size());
        for (std::size_t part = 0; part < walk.setAside.size(); ++part) {
            parts.push_back(makeWalk());
        }
        std::atomic<std::size_t> next{0};
        std::vector<std::exception_ptr> errors(parts.size());
        auto work = [&] {
            for (std::size_t part = next++; part < parts.size(); part = next++) {
                try {
                    parts[part].run(walk.setAside[part], *walk.splitDepth);
                } catch (...) {
                    errors[part] = std::current_exception();
                }
            }
        };
        {
            std::vector<std::jthread> workers;
            for (std::size_t worker = 1; worker < std::min(threads, parts.size()); ++worker) {
                workers.emplace_back(work);
            }
            work();
        }
        std::vector<std::pair<fs::path, std::shared_ptr<const Meeting>>> joined;
        std::size_t taken = 0;
        for (std::size_t part = 0; part < parts.size(); ++part) {
            if (errors[part]) {
                std::rethrow_exception(errors[part]);
            }
            if (parts[part].failure) {
                std::rethrow_exception(parts[part].failure);
            }
            const std::size_t before = walk.setAside[part].sessionsBefore;
            joined.insert(joined.end(), std::make_move_iterator(walk.sessions.begin() + static_cast<std::ptrdiff_t>(taken)),
                          std::make_move_iterator(walk.sessions.begin() + static_cast<std::ptrdiff_t>(before)));
            taken = before;
            joined.insert(joined.end(), std::make_move_iterator(parts[part].sessions.begin()),
                          std::make_move_iterator(parts[part].sessions.end()));
            walk.met.merge(parts[part].met);
            walk.decoded += parts[part].decoded;
            walk.metFolders.merge(parts[part].metFolders);
            walk.listed += parts[part].listed;
            walk.sameAsBefore = walk.sameAsBefore && parts[part].sameAsBefore;
        }
        joined.insert(joined.end(), std::make_move_iterator(walk.sessions.begin() + static_cast<std::ptrdiff_t>(taken)),
                      std::make_move_iterator(walk.sessions.end()));
        walk.sessions = std::move(joined);
    }
    if (walk.failure) {
        std::rethrow_exception(walk.failure);
    }
    bool unchanged = false;
    if (cache) {
        // Every manifest met was met before and unchanged; the same number
        // means no manifest of the last listing is gone.
        unchanged = walk.sameAsBefore && cache->listedBefore && walk.met.size() == cache->manifests.size();
        cache->manifests = std::move(walk.met);
        cache->decodedByLastListing = walk.decoded;
        cache->folders = std::move(walk.metFolders);
        cache->foldersListedByLastListing = walk.listed;
        cache->listedBefore = true;
    }
    if (unchanged && nothingWhenUnchanged) {
        return std::nullopt;
    }
    std::stable_sort(walk.sessions.begin(), walk.sessions.end(), [](const auto& a, const auto& b) {
        return a.second->startedAt > b.second->startedAt;
    });
    return std::move(walk.sessions);
}

std::optional<fs::path> Archive::safeMediaURL(std::string_view name, const fs::path& folder) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) !=
                                                              std::string_view::npos) {
        return std::nullopt;
    }
    const fs::path candidate = folder / fs::path(std::string(name));
    struct stat status {};
    if (::lstat(candidate.c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            return std::nullopt;
        }
    } else if (errno != ENOENT) {
        return std::nullopt;
    }
    std::error_code error;
    const fs::path resolvedCandidate = fs::weakly_canonical(candidate, error);
    if (error) {
        return std::nullopt;
    }
    const fs::path resolvedFolder = fs::weakly_canonical(folder, error);
    if (error) {
        return std::nullopt;
    }
    if (standardizedPath(resolvedCandidate.parent_path()) != standardizedPath(resolvedFolder)) {
        return std::nullopt;
    }
    return candidate;
}

} // namespace mirvak
