#pragma once

#include "Mirvak/catalog/PlaybackPosition.h"
#include "Mirvak/catalog/PlaybackPositionPersistence.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace mirvak {

// The review player's front for playback positions: answers from a cache
// of at most 200 meetings, sends saves to the persistence in call order and
// turns read and write failures into one problem text instead of errors.
//
// `save` returns at once; the writes run one after another on the store's
// own executor, and a read waits behind every write made before it, so a
// read never answers from behind a pending save. A failed write leaves the
// value cached and marked unwritten, so saving the same value again retries.
class PlaybackPositionStore {
public:
    static constexpr std::size_t cacheLimit = 200;

    // `problemChanged` is called (on the store's executor) whenever the
    // problem text changes.
    explicit PlaybackPositionStore(std::shared_ptr<PlaybackPositionPersistence> persistence,
                                   std::function<void()> problemChanged = {});
    // Waits for the writes still pending, so nothing saved is lost.
    ~PlaybackPositionStore();

    // The position of the meeting; a microphone that the meeting no longer
    // has as a microphone source is dropped. Never fails: a failed read
    // sets the problem "Playback position could not be read: …" (not for
    // a cancelled read) and answers from the cache or with nothing.
    std::future<std::optional<PlaybackPosition>> position(ArchiveEntry entry);
    // Remembers the position and writes it later. Ignored for an offset
    // that is not a finite number of at least zero, and when the same
    // value is already cached and written.
    void save(double offset, std::optional<std::string> microphoneID, const ArchiveEntry& entry);

    std::optional<std::string> problem() const;
    void setProblem(std::optional<std::string> problem);

private:
    static std::string cacheKey(const ArchiveEntry& entry);
    static PlaybackPosition validated(PlaybackPosition position, const ArchiveEntry& entry);
    // With the mutex held.
    void remember(const std::string& key, const PlaybackPosition& position);
    std::optional<PlaybackPosition> lookup(const std::string& key, const ArchiveEntry& entry) const;

    std::shared_ptr<PlaybackPositionPersistence> persistence_;
    std::function<void()> problemChanged_;

    mutable std::mutex mutex_;
    std::optional<std::string> problem_;
    std::map<std::string, PlaybackPosition> cache_;
    std::deque<std::string> recency_; // oldest first
    std::set<std::string> dirty_;

    SerialExecutor writes_; // last: stopped before the state above goes
};

} // namespace mirvak
