#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/SerialExecutor.h"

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
// its earliest readable video segment.
//
// Threading: one serial executor does all reading and decoding, so requests
// are answered one after another away from the GUI thread; the caches are
// touched only there. Results are cached under (folder, meeting id,
// revision), oldest inserted evicted first (256 descriptions, 64 frames); a
// hit does not make an entry younger. A caller passes a new revision to see
// the meeting's changed documents.
//
// Cancellation: each request carries the caller's stop token. A request
// cancelled before or while it works yields the description fallback or no
// frame, and caches nothing. Neither operation fails.
class ArchivePreviewLoader {
public:
    static constexpr const char* noSummary = "No summary yet.";
    static constexpr std::size_t descriptionCapacity = 256;
    static constexpr std::size_t thumbnailCapacity = 64;
    // Frames are scaled down to fit this box.
    static constexpr int maximumWidth = 480;
    static constexpr int maximumHeight = 270;

    // The process's loader, made on first use; the presentations share it
    // and so share its caches.
    static ArchivePreviewLoader& shared();

    // `beforeEachRequest` runs on the loader's thread before every request
    // (tests hold the loader with it).
    explicit ArchivePreviewLoader(std::function<void()> beforeEachRequest = {});

    std::future<std::string> description(const ArchiveEntry& entry, std::int64_t revision,
                                         std::stop_token cancel = {});
    std::future<std::optional<QImage>> thumbnail(const ArchiveEntry& entry, std::int64_t revision,
                                                 std::stop_token cancel = {});

private:
    using Key = std::tuple<std::filesystem::path, std::string, std::int64_t>;
    template <class Value>
    struct Cache {
        std::map<Key, Value> values;
        std::deque<Key> order;
        void insert(const Key& key, Value value, std::size_t capacity);
    };

    std::string loadDescription(const ArchiveEntry& entry, std::int64_t revision, const std::stop_token& cancel);
    std::optional<QImage> loadThumbnail(const ArchiveEntry& entry, std::int64_t revision,
                                        const std::stop_token& cancel);

    std::function<void()> beforeEachRequest_;
    Cache<std::string> descriptions_;
    Cache<QImage> thumbnails_;
    // Last, so that its thread ends before the caches go.
    SerialExecutor executor_;
};

} // namespace mirvak
