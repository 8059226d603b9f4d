#include "MirvakCore/surfaces/MCPLibraryView.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/surfaces/MCPText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {
namespace fs = std::filesystem;
namespace {

constexpr const char* manifestName = "manifest.json";
constexpr const char* trashName = ".trash";

// What a folder's watch reports: entries made, removed, moved in or out,
// files written and closed (manifests, documents; not every write of a
// growing media file) and attribute changes (a touched file's time, a
// folder's permissions), and the folder itself going away.
constexpr std::uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                       IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

bool isWithin(const fs::path& path, const fs::path& base) {
    auto mismatch = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    return mismatch.first == base.end();
}

// Meetings sit a few folders down (year, month, …): the walk goes down
// level by level until a level has this many folders to hand out, or it
// reached `deepestSplit`; fewer folders than this are walked on one thread.
constexpr std::size_t foldersForThreads = 32;
constexpr std::size_t deepestSplit = 4;
constexpr unsigned maximumWalkThreads = 8;

// The decoded manifest of `path` with its folded title; none when it is
// missing or unreadable (not a meeting the client sees).
std::shared_ptr<const MCPStoredMeeting> loadMeeting(const fs::path& path) {
    try {
        Meeting meeting = Archive::read(path);
        std::string title = mcp::folded(meeting.title());
        return std::make_shared<const MCPStoredMeeting>(
            MCPStoredMeeting{path, std::move(meeting), std::move(title), std::nullopt, std::nullopt});
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

// One walk's shared state. Opening folders, adding their watches and
// decoding their manifests is nearly all of a fresh server's first call,
// and the subtrees below the root are independent, so a full walk hands
// them to several threads; each collects what it found, taken in once all
// are done. Safe across threads: the watch count is claimed atomically
// and the kernel serialises the watches of one inotify descriptor.
struct MCPLibraryView::Walker {
    using Found = std::vector<std::pair<fs::path, Folder>>;
    using Pending = std::vector<std::pair<fs::path, std::size_t>>; // folders and their depths

    int inotify = -1;
    bool watching = false;
    std::size_t maximumWatches = 0;
    std::atomic<std::size_t> watches{0};
    std::atomic<bool> outOfWatches{false};

    // A watch within the limit, or none (the limit or the kernel's reached).
    bool claimWatch() {
        std::size_t count = watches.load();
        while (count < maximumWatches) {
            if (watches.compare_exchange_weak(count, count + 1)) {
                return true;
            }
        }
        outOfWatches = true;
        return false;
    }

    // Watches and lists `path` at `depth`, then its subfolders in turn, or
    // into `deferred` when given. Answers the error of a listing that
    // failed at the root (below it, an unreadable folder is passed over,
    // as the library walk does), else 0.
    int walk(const fs::path& path, std::size_t depth, Found& found, Pending* deferred) {
        Folder folder;
        if (watching && !outOfWatches && claimWatch()) {
            // The watch comes before the listing, so that an entry made after
            // the listing is reported and none falls between the two.
            const std::uint32_t mask = depth == 0 ? folderEvents : (folderEvents | IN_DONT_FOLLOW);
            folder.watch = ::inotify_add_watch(inotify, path.c_str(), mask);
            if (folder.watch < 0) {
                if (errno == ENOSPC || errno == ENOMEM) {
                    outOfWatches = true; // the user's watch limit: full walks from now on
                }
                --watches;
            }
        }
        DIR* listing = ::opendir(path.c_str());
        if (listing == nullptr) {
            const int code = errno;
            if (folder.watch >= 0) {
                ::inotify_rm_watch(inotify, folder.watch);
                --watches;
            }
            return depth == 0 ? code : 0;
        }
        bool hasManifest = false;
        std::vector<std::string> subfolders;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == ".." || (depth == 0 && name == trashName)) {
                continue;
            }
            if (name == manifestName) {
                hasManifest = true;
                continue;
            }
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR) {
                subfolders.emplace_back(name);
            }
        }
        ::closedir(listing);
        if (hasManifest) {
            folder.meeting = loadMeeting(path);
        }
        found.emplace_back(path, std::move(folder));
        if (depth + 1 > Archive::maximumWalkDepth) {
            return 0;
        }
        for (const std::string& name : subfolders) {
            if (deferred != nullptr) {
                deferred->emplace_back(path / name, depth + 1);
            } else {
                walk(path / name, depth + 1, found, nullptr);
            }
        }
        return 0;
    }
};

MCPLibraryView::MCPLibraryView(fs::path root, std::size_t maximumWatches) : maximumWatches_(maximumWatches) {
    std::error_code error;
    fs::path absolute = fs::absolute(root, error);
    root_ = standardizedPath(error ? root : absolute);
}

MCPLibraryView::~MCPLibraryView() {
    if (inotify_ >= 0) {
        ::close(inotify_);
    }
}

namespace {

// Folders with the key they sort by: the path with each separator as the
// lowest byte, which orders these absolute, normal paths as the map does
// (component by component) with one byte comparison.
template <class Entry>
std::vector<std::pair<std::string, Entry>> keyedByPath(std::vector<Entry>&& entries) {
    std::vector<std::pair<std::string, Entry>> keyed;
    keyed.reserve(entries.size());
    for (Entry& entry : entries) {
        std::string key = entry.first.native();
        std::replace(key.begin(), key.end(), '/', '\0');
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return keyed;
}

} // namespace

MCPLibraryView::Keyed MCPLibraryView::sortedByPath(std::vector<std::pair<fs::path, Folder>>&& found) {
    return keyedByPath(std::move(found));
}

void MCPLibraryView::stopWatching() {
    if (inotify_ >= 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
    watching_ = false;
    watches_.clear();
    for (auto& [path, folder] : folders_) {
        folder.watch = -1;
    }
}

void MCPLibraryView::refresh() {
    if (!watching_ || inotify_ < 0) {
        fullWalkNeeded_ = true;
    } else {
        drainEvents();
    }
    if (fullWalkNeeded_) {
        fullWalk();
    } else {
        std::vector<fs::path> walked;
        for (const fs::path& subtree : dirtySubtrees_) {
            if (!walked.empty() && isWithin(subtree, walked.back())) {
                continue; // inside a subtree walked just now
            }
            forget(subtree);
            walked.push_back(subtree);
            const fs::path parent = subtree.parent_path();
            struct stat status {};
            if (folders_.count(parent) == 0 || ::lstat(subtree.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
                (parent == root_ && subtree.filename() == trashName)) {
                continue;
            }
            const fs::path relative = subtree.lexically_relative(root_);
            const auto depth = static_cast<std::size_t>(std::distance(relative.begin(), relative.end()));
            if (depth <= Archive::maximumWalkDepth) {
                walk(subtree, depth);
            }
        }
        for (const fs::path& folder : dirtyManifests_) {
            if (folders_.count(folder) != 0) {
                readManifest(folder);
            }
        }
    }
    dirtySubtrees_.clear();
    dirtyManifests_.clear();
    if (changed_) {
        resort();
    }
}

void MCPLibraryView::fullWalk() {
    if (inotify_ >= 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
    folders_.clear();
    watches_.clear();
    changed_ = true;
    collectionsStale_ = true;
    fullWalkNeeded_ = true;
    ++fullWalks_;
    if (watching_) {
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0) {
            watching_ = false;
        }
    }
    struct stat status {};
    if (::stat(root_.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return; // no library yet; walked again on the next call
        }
        throw PosixError(errno, root_.string(), "Cannot read library");
    }
    if (!S_ISDIR(status.st_mode)) {
        throw PosixError(ENOTDIR, root_.string(), "Cannot read library");
    }
    Walker walker;
    walker.inotify = inotify_;
    walker.watching = watching_;
    walker.maximumWatches = maximumWatches_;
    Walker::Found found;
    Walker::Pending below;
    if (const int code = walker.walk(root_, 0, found, &below); code != 0) {
        throw PosixError(code, root_.string(), "Cannot read library");
    }
    for (std::size_t level = 1; level < deepestSplit && !below.empty() && below.size() < foldersForThreads; ++level) {
        Walker::Pending next;
        for (const auto& [path, depth] : below) {
            walker.walk(path, depth, found, &next);
        }
        below = std::move(next);
    }
    const unsigned threads =
        below.size() < foldersForThreads ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, maximumWalkThreads);
    std::vector<Walker::Found> parts(threads);
    std::vector<Keyed> keyed(threads);
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(threads);
    const auto work = [&](unsigned part) {
        try {
            for (std::size_t index = next++; index < below.size(); index = next++) {
                walker.walk(below[index].first, below[index].second, parts[part], nullptr);
            }
            keyed[part] = sortedByPath(std::move(parts[part]));
        } catch (...) {
            failures[part] = std::current_exception();
            next = below.size();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned helper = 1; helper < threads; ++helper) {
            helpers.emplace_back(work, helper);
        }
        work(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure); // the next refresh walks again, on a new descriptor
        }
    }
    // The folders come to the map in its own order, each taken in at its
    // end: sorted on their threads, the parts are merged here.
    keyed.push_back(sortedByPath(std::move(found)));
    while (keyed.size() > 1) {
        std::vector<Keyed> merged;
        for (std::size_t index = 0; index + 1 < keyed.size(); index += 2) {
            Keyed both;
            both.reserve(keyed[index].size() + keyed[index + 1].size());
            std::merge(std::make_move_iterator(keyed[index].begin()), std::make_move_iterator(keyed[index].end()),
                       std::make_move_iterator(keyed[index + 1].begin()),
                       std::make_move_iterator(keyed[index + 1].end()), std::back_inserter(both),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
            merged.push_back(std::move(both));
        }
        if (keyed.size() % 2 == 1) {
            merged.push_back(std::move(keyed.back()));
        }
        keyed = std::move(merged);
    }
    for (auto& [key, entry] : keyed.front()) {
        auto& [path, folder] = entry;
        if (folder.watch >= 0) {
            watches_.emplace(folder.watch, path);
        }
        // A hint that turned out wrong costs only the usual search.
        folders_.emplace_hint(folders_.end(), std::move(path), std::move(folder));
    }
    changed_ = true;
    if (walker.outOfWatches) {
        stopWatching();
    }
    fullWalkNeeded_ = false;
}

void MCPLibraryView::adopt(Walker& walker, std::vector<std::pair<fs::path, Folder>>& found) {
    for (auto& [path, folder] : found) {
        if (folder.watch >= 0) {
            watches_[folder.watch] = path;
        }
        folders_[path] = std::move(folder);
    }
    if (!found.empty()) {
        changed_ = true;
    }
    if (walker.outOfWatches) {
        stopWatching();
    }
}

void MCPLibraryView::walk(const fs::path& path, std::size_t depth) {
    Walker walker;
    walker.inotify = inotify_;
    walker.watching = watching_;
    walker.maximumWatches = maximumWatches_;
    walker.watches = watches_.size();
    Walker::Found found;
    walker.walk(path, depth, found, nullptr);
    adopt(walker, found);
}

void MCPLibraryView::forget(const fs::path& subtree) {
    for (auto folder = folders_.lower_bound(subtree); folder != folders_.end() && isWithin(folder->first, subtree);) {
        if (folder->second.watch >= 0) {
            ::inotify_rm_watch(inotify_, folder->second.watch);
            watches_.erase(folder->second.watch);
        }
        folder = folders_.erase(folder);
        changed_ = true;
    }
}

void MCPLibraryView::readManifest(const fs::path& path) {
    Folder& folder = folders_[path];
    changed_ = true;
    folder.meeting = loadMeeting(path);
}

void MCPLibraryView::dropFingerprint(const fs::path& path) {
    if (const auto folder = folders_.find(path); folder != folders_.end() && folder->second.meeting) {
        folder->second.meeting->fingerprint.reset();
        folder->second.meeting->revisionIDs.reset();
    }
}

void MCPLibraryView::drainEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN) {
                fullWalkNeeded_ = true;
            }
            return;
        }
        if (length == 0) {
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                fullWalkNeeded_ = true;
                continue;
            }
            const auto watch = watches_.find(event->wd);
            if (watch == watches_.end()) {
                continue; // a watch forgotten since
            }
            const fs::path folder = watch->second;
            if ((event->mask & IN_IGNORED) != 0) {
                if (const auto known = folders_.find(folder);
                    known != folders_.end() && known->second.watch == event->wd) {
                    known->second.watch = -1;
                }
                watches_.erase(watch);
                continue;
            }
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
                if (folder == root_) {
                    fullWalkNeeded_ = true;
                }
                continue; // the parent's own event names the change
            }
            dropFingerprint(folder);
            dropFingerprint(folder.parent_path());
            if (event->len == 0 || event->name[0] == '\0') {
                continue;
            }
            const std::string name(event->name);
            if ((event->mask & IN_ISDIR) != 0) {
                if (!(folder == root_ && name == trashName)) {
                    dirtySubtrees_.insert(folder / name);
                }
            } else if (name == manifestName) {
                dirtyManifests_.insert(folder);
            } else if (folder == root_ && name == ArchiveCollections::fileName) {
                collectionsStale_ = true;
            }
        }
    }
}

void MCPLibraryView::resort() {
    sorted_.clear();
    for (const auto& [path, folder] : folders_) {
        if (folder.meeting) {
            sorted_.push_back(folder.meeting);
        }
    }
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const auto& a, const auto& b) { return a->meeting.startedAt > b->meeting.startedAt; });
    changed_ = false;
}

const std::vector<std::shared_ptr<const MeetingCollection>>& MCPLibraryView::collections() {
    if (collectionsStale_ || !watching_) {
        collections_.clear();
        memberships_.clear();
        collectionsError_ = nullptr;
        try {
            for (MeetingCollection& collection : ArchiveCollections::load(root_).collections) {
                collections_.push_back(std::make_shared<const MeetingCollection>(std::move(collection)));
            }
        } catch (...) {
            collections_.clear();
            collectionsError_ = std::current_exception();
        }
        std::vector<std::pair<std::string, std::shared_ptr<const MeetingCollection>>> byName;
        for (const auto& collection : collections_) {
            byName.emplace_back(mcp::canonicalKey(collection->name), collection);
        }
        std::stable_sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, collection] : byName) {
            for (const std::string& meetingID : collection->meetingIDs) {
                memberships_[meetingID].push_back(collection);
            }
        }
        collectionsStale_ = false;
    }
    if (collectionsError_) {
        std::rethrow_exception(collectionsError_);
    }
    return collections_;
}

const std::string& MCPLibraryView::fingerprint(const MCPStoredMeeting& stored) const {
    if (!stored.fingerprint) {
        stored.fingerprint = ExploreCorpusLoader::fingerprint(stored.meeting, stored.directory);
    }
    return *stored.fingerprint;
}

const std::vector<std::string>* MCPLibraryView::revisionIDs(const MCPStoredMeeting& stored) const {
    if (!stored.revisionIDs) {
        try {
            std::vector<std::string> ids = TranscriptArtifacts::revisionIDs(stored.directory);
            std::sort(ids.begin(), ids.end());
            stored.revisionIDs = std::move(ids);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return &*stored.revisionIDs;
}

} // namespace mirvak
