/*
 * The cache is shared between callers of `save` and the tasks on the executor, and `mutex_` guards
 * it. `save` updates the cache at once and queues the write; `position` queues a lookup that tries
 * the cache before the persistence. `dirty_` marks cached values not yet known to be written, and
 * `recency_` decides which meeting is evicted. The mutex is released while the persistence is
 * awaited, so the cache must be looked at again afterwards.
 */
#include "Mirvak/catalog/PlaybackPositionStore.h"

#include "MirvakCore/platform/Error.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace mirvak {

PlaybackPositionStore::PlaybackPositionStore(std::shared_ptr<PlaybackPositionPersistence> persistence,
                                             QObject* parent)
    : QObject(parent), persistence_(std::move(persistence)) {}

PlaybackPositionStore::~PlaybackPositionStore() {
    try {
        // Tasks run in order, so waiting for an empty one waits for everything queued before it.
        writes_.submit([] {}).get();
    } catch (...) {
        // Destruction goes on; the executor's own shutdown follows.
    }
}

std::string PlaybackPositionStore::cacheKey(const ArchiveEntry& entry) {
    std::filesystem::path directory = entry.directory.lexically_normal();
    // Makes "/a/b/" and "/a/b" share one key. The bare root "/" has no relative part and is left
    // as it is.
    if (directory.has_relative_path() && directory.filename().empty()) {
        directory = directory.parent_path();
    }
    const double started = entry.meeting.startedAt.secondsSince1970;
    return directory.string() + ":" + entry.meeting.id() + ":" +
           (std::isfinite(started) ? entry.meeting.startedAt.iso8601() : std::string());
}

PlaybackPosition PlaybackPositionStore::validated(PlaybackPosition position, const ArchiveEntry& entry) {
    if (position.microphoneID) {
        const bool present = std::any_of(entry.meeting.sources.begin(), entry.meeting.sources.end(),
                                         [&](const Source& source) {
                                             return source.kind == "microphone" && source.id == *position.microphoneID;
                                         });
        if (!present) {
            position.microphoneID.reset();
        }
    }
    return position;
}

void PlaybackPositionStore::remember(const std::string& key, const PlaybackPosition& position) {
    cache_[key] = position;
    // Each key stands in the queue once, so it is taken out before it is added as the newest.
    std::erase(recency_, key);
    recency_.push_back(key);
    // A call adds at most one key, so evicting one is enough. Its dirty mark goes too, as marks
    // are kept only for cached meetings; a write already queued has its own copy of the value.
    if (recency_.size() > cacheLimit) {
        const std::string oldest = recency_.front();
        recency_.pop_front();
        cache_.erase(oldest);
        dirty_.erase(oldest);
    }
}

std::optional<PlaybackPosition> PlaybackPositionStore::cachedPosition(const std::string& key, const ArchiveEntry& entry) const {
    const auto cached = cache_.find(key);
    if (cached == cache_.end()) {
        return std::nullopt;
    }
    // Works on a copy: the cache keeps the microphone, which is returned again if a later entry
    // has that source.
    return validated(cached->second, entry);
}

std::optional<std::string> PlaybackPositionStore::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

void PlaybackPositionStore::setProblem(std::optional<std::string> problem) {
    {
        std::lock_guard lock(mutex_);
        if (problem_ == problem) {
            return;
        }
        problem_ = std::move(problem);
    }
    // Queued also when called on the store's own thread, so observers are
    // never re-entered from inside a call of theirs.
    QMetaObject::invokeMethod(
        this, [this] { emit changed(); }, Qt::QueuedConnection);
}

void PlaybackPositionStore::position(ArchiveEntry entry, Answer answer) {
    // Queued behind every write made before it; the answer goes back to the
    // store's thread, and is dropped with the store.
    writes_.submit([this, entry = std::move(entry), answer = std::move(answer)]() mutable {
        std::optional<PlaybackPosition> found = readPosition(entry);
        QMetaObject::invokeMethod(
            this, [answer = std::move(answer), found = std::move(found)] { answer(found); }, Qt::QueuedConnection);
    });
}

std::optional<PlaybackPosition> PlaybackPositionStore::readPosition(const ArchiveEntry& entry) {
    const std::string key = cacheKey(entry);
    {
        std::lock_guard lock(mutex_);
        if (auto cached = cachedPosition(key, entry)) {
            return cached;
        }
    }
    std::optional<PlaybackPosition> stored;
    try {
        stored = persistence_->position(entry).get();
    } catch (const CancellationError&) {
        std::lock_guard lock(mutex_);
        return cachedPosition(key, entry);
    } catch (const std::exception& error) {
        setProblem("Playback position could not be read: " + describe(error));
        std::lock_guard lock(mutex_);
        return cachedPosition(key, entry);
    }
    std::lock_guard lock(mutex_);
    // A save may have cached a newer value while the persistence was being awaited, and that value
    // must win over the stored one.
    if (auto cached = cachedPosition(key, entry)) {
        return cached;
    }
    // Absence isn't cached, so the next request asks the persistence again.
    if (!stored) {
        return std::nullopt;
    }
    remember(key, *stored);
    return validated(*stored, entry);
}

void PlaybackPositionStore::save(double offset, std::optional<std::string> microphoneID, const ArchiveEntry& entry) {
    if (!std::isfinite(offset) || offset < 0) {
        return;
    }
    const std::string key = cacheKey(entry);
    // Turns -0.0, which passes the check above, into plain 0.0.
    const PlaybackPosition value{offset == 0 ? 0.0 : offset, std::move(microphoneID)};
    {
        std::lock_guard lock(mutex_);
        const auto cached = cache_.find(key);
        // While the mark is set, even an equal value is queued again; this is what makes a retry
        // after a failed write possible.
        if (cached != cache_.end() && cached->second == value && !dirty_.contains(key)) {
            return;
        }
        dirty_.insert(key);
        remember(key, value);
    }
    writes_.submit([this, entry, key, value] {
        try {
            persistence_->save(value, entry).get();
        } catch (const std::exception& error) {
            {
                std::lock_guard lock(mutex_);
                // The meeting may have been evicted while its write was waiting, and then it must
                // not get a mark.
                if (cache_.contains(key)) {
                    dirty_.insert(key);
                }
            }
            setProblem("Playback position could not be saved: " + describe(error));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            const auto cached = cache_.find(key);
            // With 10 and then 20 saved, finishing the write of 10 leaves the mark alone, because
            // the cache already holds 20 and only that write may clear it.
            if (cached != cache_.end() && cached->second == value) {
                dirty_.erase(key);
            }
        }
        // A successful write clears the problem even if a failed read had set it.
        setProblem(std::nullopt);
    });
}

} // namespace mirvak
