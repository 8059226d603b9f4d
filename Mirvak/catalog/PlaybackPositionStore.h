#pragma once

#include "Mirvak/catalog/PlaybackPosition.h"
#include "Mirvak/catalog/PlaybackPositionPersistence.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <QObject>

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
// A model of the GUI thread: it is made, asked and told there, and answers
// and signals there. The persistence is awaited on the store's own
// executor, so the GUI thread never blocks: `save` returns at once, the
// writes run one after another, and a read waits behind every write made
// before it, so it never answers from behind a pending save. A failed
// write leaves the value cached and marked unwritten, so saving the same
// value again retries.
class PlaybackPositionStore : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t cacheLimit = 200;
    using Answer = std::function<void(std::optional<PlaybackPosition>)>;

    explicit PlaybackPositionStore(std::shared_ptr<PlaybackPositionPersistence> persistence,
                                   QObject* parent = nullptr);
    // Waits for the writes still pending, so nothing saved is lost.
    ~PlaybackPositionStore() override;

    // Hands the meeting's position to `answer` on the store's thread; a
    // microphone that the meeting no longer has as a microphone source is
    // dropped. Never fails: a failed read sets the problem "Playback
    // position could not be read: …" (not for a cancelled read) and answers
    // from the cache or with nothing.
    void position(ArchiveEntry entry, Answer answer);
    // Remembers the position and writes it later. Ignored for an offset
    // that is not a finite number of at least zero, and when the same
    // value is already cached and written.
    void save(double offset, std::optional<std::string> microphoneID, const ArchiveEntry& entry);

    std::optional<std::string> problem() const;
    // `changed()` follows, queued on the store's thread, only when the
    // text differs from the current one.
    void setProblem(std::optional<std::string> problem);

signals:
    // The problem text changed.
    void changed();

private:
    static std::string cacheKey(const ArchiveEntry& entry);
    static PlaybackPosition validated(PlaybackPosition position, const ArchiveEntry& entry);
    // With the mutex held.
    void remember(const std::string& key, const PlaybackPosition& position);
    std::optional<PlaybackPosition> cachedPosition(const std::string& key, const ArchiveEntry& entry) const;
    // On the executor: the cache, else the persistence.
    std::optional<PlaybackPosition> readPosition(const ArchiveEntry& entry);

    std::shared_ptr<PlaybackPositionPersistence> persistence_;

    mutable std::mutex mutex_;
    std::optional<std::string> problem_;
    std::map<std::string, PlaybackPosition> cache_;
    std::deque<std::string> recency_; // oldest first
    std::set<std::string> dirty_;

    SerialExecutor writes_; // last: stopped before the state above goes
};

} // namespace mirvak
