#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/search/ArchiveCollections.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirvak {

// One meeting folder as the view holds it: the decoded manifest and its
// title folded once for the tools' title filters.
struct MCPStoredMeeting {
    std::filesystem::path directory;
    Meeting meeting;
    std::string foldedTitle;
    // The Explore fingerprint once computed; the view drops it when
    // something changes in the folder.
    mutable std::optional<std::string> fingerprint;
    // The transcript revision ids of the folder once listed, dropped with
    // the fingerprint.
    mutable std::optional<std::vector<std::string>> revisionIDs;
};

// The MCP server's in-memory picture of one library folder: every folder
// below the root that holds a readable `manifest.json` (outside ".trash",
// as `Archive::sessions` lists them), the library's collections, and each
// meeting's Explore fingerprint.
//
// An inotify watch on every folder below the root keeps it current.
// `refresh()` drains the events that arrived since the last call and
// re-reads only what they name: a manifest written or removed, a folder
// created, removed or moved (walked again), `collections.json` rewritten,
// any change inside a meeting folder or its direct subfolders (its cached
// fingerprint dropped). So every answer reflects the disk at call time
// while a warm call reads almost nothing. A queue overflow, the root itself
// removed or moved, or a root that did not exist at the last walk give a
// full walk. When a watch cannot be added (the user's watch limit) the view
// stops watching and walks the whole library on every refresh, the way
// `Archive::sessions` does.
//
// Not safe for concurrent use: the MCP server handles one request at a
// time.
class MCPLibraryView {
public:
    // `maximumWatches` stands in for the system's limit on watches, so that
    // the fall-back to full walks can be tried without changing it.
    explicit MCPLibraryView(std::filesystem::path root,
                            std::size_t maximumWatches = std::numeric_limits<std::size_t>::max());
    ~MCPLibraryView();
    MCPLibraryView(const MCPLibraryView&) = delete;
    MCPLibraryView& operator=(const MCPLibraryView&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Brings the view in line with the disk. Throws `PosixError` when the
    // root exists but is not a folder or cannot be read; a missing root is
    // an empty library. Unreadable manifests and subfolders are passed over.
    void refresh();

    // The meetings, newest start first (equal starts in path order).
    const std::vector<std::shared_ptr<const MCPStoredMeeting>>& meetings() const { return sorted_; }

    // The collections as `ArchiveCollections::load` gives them, read again
    // only after the file changed; its error is rethrown on every call
    // until then.
    const std::vector<std::shared_ptr<const MeetingCollection>>& collections();
    using Memberships = std::unordered_map<std::string, std::vector<std::shared_ptr<const MeetingCollection>>>;
    // For each meeting id, the collections that list it, sorted by name in
    // code-point order after canonical normalisation (equal names in file
    // order). Call after `collections()` succeeded.
    const Memberships& memberships() const { return memberships_; }

    // `ExploreCorpusLoader::fingerprint` of the meeting, computed once and
    // kept until something changes in its folder (without watches: kept
    // for the one call its manifest was read for).
    const std::string& fingerprint(const MCPStoredMeeting& stored) const;
    // `TranscriptArtifacts::revisionIDs` of the meeting folder, sorted,
    // kept like the fingerprint; none when the folder cannot be listed (not
    // kept, so the next call lists it again).
    const std::vector<std::string>* revisionIDs(const MCPStoredMeeting& stored) const;

    // Makes the next refresh behave as after a queue overflow.
    void simulateOverflow() { fullWalkNeeded_ = true; }
    // Whether changes are followed by watches (false: a full walk per call).
    bool isWatching() const { return watching_; }
    // How many full walks have been made, for tests and benchmarks.
    std::int64_t fullWalkCount() const { return fullWalks_; }

private:
    struct Folder {
        int watch = -1;
        std::shared_ptr<const MCPStoredMeeting> meeting;
    };
    struct Walker;
    using Keyed = std::vector<std::pair<std::string, std::pair<std::filesystem::path, Folder>>>;
    static Keyed sortedByPath(std::vector<std::pair<std::filesystem::path, Folder>>&& found);

    void fullWalk();
    void walk(const std::filesystem::path& folder, std::size_t depth);
    // Takes in what a walker found; stops watching when it ran out of
    // watches.
    void adopt(Walker& walker, std::vector<std::pair<std::filesystem::path, Folder>>& found);
    void forget(const std::filesystem::path& subtree);
    void readManifest(const std::filesystem::path& folder);
    void drainEvents();
    void dropFingerprint(const std::filesystem::path& folder);
    void resort();
    void stopWatching();

    std::filesystem::path root_;
    std::size_t maximumWatches_;
    int inotify_ = -1;
    bool watching_ = true;
    bool fullWalkNeeded_ = true;
    bool changed_ = true;
    std::int64_t fullWalks_ = 0;
    std::map<std::filesystem::path, Folder> folders_;
    std::map<int, std::filesystem::path> watches_;
    std::vector<std::shared_ptr<const MCPStoredMeeting>> sorted_;

    bool collectionsStale_ = true;
    std::exception_ptr collectionsError_;
    std::vector<std::shared_ptr<const MeetingCollection>> collections_;
    Memberships memberships_;

    // Filled by drainEvents.
    std::set<std::filesystem::path> dirtySubtrees_;
    std::set<std::filesystem::path> dirtyManifests_;
};

} // namespace mirvak
