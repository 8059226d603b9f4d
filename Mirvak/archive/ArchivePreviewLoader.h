#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/WorkerPool.h"

#include <QImage>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>

namespace mirvak {

// The archive presentations' previews of a meeting, read from its folder on
// demand: the overview of its newest valid summary and a poster frame of
// its earliest readable video segment. The application makes one and hands
// it to the presentations, which so share its caches.
//
// Threading: the caches are touched only on the loader's serial executor.
// Descriptions are read there, one after another. Poster frames are decoded
// on a pool of two threads, so that descriptions never wait behind
// decoding, and come back to the executor to be cached. Results are cached
// under (folder, meeting id, revision), oldest inserted evicted first (256
// descriptions, 64 frames); a hit does not make an entry younger. A caller
// passes a new revision to see the meeting's changed documents. Both
// futures are always fulfilled, also while the loader is destroyed (with
// the fallback).
//
// Cancellation: each request carries the caller's stop token, looked at
// before the work, between segments and inside decoding (FFmpeg's reads
// stop through its interrupt callback). A cancelled request yields the
// description fallback or no frame, and caches nothing. Neither operation
// fails.
class ArchivePreviewLoader {
public:
    static constexpr const char* noSummary = "No summary yet.";
    static constexpr std::size_t descriptionCapacity = 256;
    static constexpr std::size_t thumbnailCapacity = 64;
    // Frames are scaled down to fit this box.
    static constexpr int maximumWidth = 480;
    static constexpr int maximumHeight = 270;
    static constexpr int decodingThreads = 2;

    // `beforeEachRequest` runs on the loader's executor before every
    // request (tests hold the loader with it); `beforeDecoding` on a pool
    // thread before each frame is decoded, given that decode's stop (the
    // caller's cancel or the loader closing).
    explicit ArchivePreviewLoader(std::function<void()> beforeEachRequest = {},
                                  std::function<void(const std::stop_token&)> beforeDecoding = {});
    ~ArchivePreviewLoader();
    ArchivePreviewLoader(const ArchivePreviewLoader&) = delete;
    ArchivePreviewLoader& operator=(const ArchivePreviewLoader&) = delete;

    std::future<std::string> description(const ArchiveEntry& entry, std::int64_t revision,
                                         std::stop_token cancel = {});
    std::future<std::optional<QImage>> thumbnail(const ArchiveEntry& entry, std::int64_t revision,
                                                 std::stop_token cancel = {});

    // The keys of each cache in insertion order, oldest first, as
    // "meeting id@revision" (for tests; waits for the executor).
    std::vector<std::string> cachedDescriptionKeys();
    std::vector<std::string> cachedThumbnailKeys();

private:
    using Key = std::tuple<std::filesystem::path, std::string, std::int64_t>;
    template <class Value>
    struct Cache {
        std::map<Key, Value> values;
        std::deque<Key> order;
        const Value* find(const Key& key) const;
        void insert(const Key& key, Value value, std::size_t capacity);
        std::vector<std::string> keys() const;
    };
    using FramePromise = std::shared_ptr<std::promise<std::optional<QImage>>>;

    std::string loadDescription(const ArchiveEntry& entry, std::int64_t revision, const std::stop_token& cancel);
    void startThumbnail(const ArchiveEntry& entry, std::int64_t revision, std::stop_token cancel,
                        FramePromise promise);
    void decodeThumbnail(const ArchiveEntry& entry, const Key& key, std::stop_token cancel, std::stop_token closing,
                         FramePromise promise);
    void finishThumbnail(const Key& key, std::optional<QImage> frame, const std::stop_token& cancel,
                         const FramePromise& promise);

    std::function<void()> beforeEachRequest_;
    std::function<void(const std::stop_token&)> beforeDecoding_;
    Cache<std::string> descriptions_;
    Cache<QImage> thumbnails_;
    // Requested as the loader goes, so that queued descriptions end early.
    std::stop_source closing_;
    SerialExecutor executor_;
    WorkerPool decoders_;
};

} // namespace mirvak
