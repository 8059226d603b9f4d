#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace mirvak {

// Tells a reader of the index folder which files changed since it last
// asked, so that a long-running reader (the MCP server) sees meetings the
// application indexes later without rereading the whole folder.
//
// Backed by inotify on the folder (a file written in place, moved in,
// deleted or moved out). When no watch can be set up (no folder yet, no
// inotify instance left) or the kernel's event queue overflowed, `poll`
// asks for a full rescan instead, and the caller compares each file's
// stamp; the watch is then tried again at the next poll.
//
// Not thread-safe: one owner (the engine's executor) calls it.
class SemanticIndexFolderWatch {
public:
    struct Changes {
        // Compare every file of the folder: events may have been lost.
        bool rescan = false;
        // Names of entries written, moved in, deleted or moved out since the
        // last poll (all kinds of names; the caller filters).
        std::set<std::string> names;
    };

    explicit SemanticIndexFolderWatch(std::filesystem::path directory);
    ~SemanticIndexFolderWatch();
    SemanticIndexFolderWatch(const SemanticIndexFolderWatch&) = delete;
    SemanticIndexFolderWatch& operator=(const SemanticIndexFolderWatch&) = delete;

    // What changed since the previous poll; never blocks. The first poll
    // after a watch was (re)established asks for a rescan, so that changes
    // made while nothing watched are not missed.
    Changes poll();

    // Whether the folder is watched right now (for tests).
    bool watching() const { return watch_ >= 0; }

private:
    void tryToWatch();
    void stopWatching();

    std::filesystem::path directory_;
    int inotify_ = -1;
    int watch_ = -1;
};

} // namespace mirvak
