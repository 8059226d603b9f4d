#include "MirvakCore/search/SemanticIndexFolderWatch.h"

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace mirvak {

SemanticIndexFolderWatch::SemanticIndexFolderWatch(std::filesystem::path directory)
    : directory_(std::move(directory)) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

SemanticIndexFolderWatch::~SemanticIndexFolderWatch() {
    if (inotify_ >= 0) {
        ::close(inotify_);
    }
}

void SemanticIndexFolderWatch::tryToWatch() {
    if (inotify_ < 0 || watch_ >= 0) {
        return;
    }
    watch_ = ::inotify_add_watch(inotify_, directory_.c_str(),
                                 IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR);
}

void SemanticIndexFolderWatch::stopWatching() {
    if (watch_ >= 0) {
        ::inotify_rm_watch(inotify_, watch_); // fails harmlessly when the kernel dropped it already
        watch_ = -1;
    }
}

SemanticIndexFolderWatch::Changes SemanticIndexFolderWatch::poll() {
    Changes changes;
    if (watch_ < 0) {
        tryToWatch();
        // Nothing watched before (or still): only a full comparison is safe.
        changes.rescan = true;
        if (watch_ < 0) {
            return changes;
        }
    }
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN) {
                stopWatching();
                changes.rescan = true;
            }
            break;
        }
        if (length == 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changes.rescan = true;
                continue;
            }
            if (event->wd != watch_) {
                continue; // left over from a watch given up already
            }
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The folder itself went away or moved: the watch is of no
                // use any more; watch again (perhaps a new folder) next time.
                stopWatching();
                changes.rescan = true;
                continue;
            }
            if (event->len > 0) {
                changes.names.insert(std::string(event->name, ::strnlen(event->name, event->len)));
            }
        }
    }
    return changes;
}

} // namespace mirvak
