#pragma once

#include "Mirvak/catalog/PlaybackPosition.h"
#include "Mirvak/catalog/PlaybackPositionPersistence.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <filesystem>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// Remembers where playback of each finished meeting stopped, for at most
// 200 meetings, in `playback-positions.json` outside the library (by
// default in its support folder). The file is compact JSON
// {"version":1,"positions":[{"key":…,"position":{…}}, …]}, oldest record
// first, at most 1 MiB read; a file that is too large, of another version
// or not decodable counts as empty and is replaced by the next save.
//
// A record's key is the SHA-256 of the library root, the meeting id and its
// start time, so a meeting in the Trash, an unfinished one or one outside
// the root has no position. Requests run one at a time on the service's own
// executor, so a save's read-modify-write is never interleaved.
//
// Refusals are `CatalogError::invalid`: "Playback preferences require a
// local storage location.", "Playback preferences must be stored outside
// the recording archive.", "Playback preferences must be stored in a
// regular file.", "The playback position is not valid for this finished
// meeting.". File-system, encoding and cancellation errors pass through.
class PlaybackPositionService : public PlaybackPositionPersistence {
public:
    static constexpr std::size_t recordLimit = 200;
    static constexpr std::uintmax_t fileSizeLimit = 1'048'576;
    static constexpr double offsetLimit = 315'576'000;

    // Creates nothing on disk.
    explicit PlaybackPositionService(std::filesystem::path archiveRoot,
                                     std::optional<std::filesystem::path> storageURL = std::nullopt);

    const std::filesystem::path& archiveRoot() const { return archiveRoot_; }
    const std::filesystem::path& storageURL() const { return storageURL_; }

    // The remembered position; a stored microphone that is no longer a
    // microphone source of the meeting is dropped from the answer. Under the
    // default library root, positions remembered under the legacy root are
    // found too.
    std::future<std::optional<PlaybackPosition>> position(ArchiveEntry entry) override;
    std::future<std::optional<PlaybackPosition>> position(ArchiveEntry entry, std::stop_token stop);
    std::future<void> save(PlaybackPosition position, ArchiveEntry entry) override;
    std::future<void> save(PlaybackPosition position, ArchiveEntry entry, std::stop_token stop);

    // The meeting's key under `root` (the service's root when absent).
    std::optional<std::string> key(const ArchiveEntry& entry,
                                   const std::optional<std::filesystem::path>& root = std::nullopt) const;
    // A finite offset of 0 to ten years, and no microphone or one naming a
    // microphone source of the meeting.
    static bool isValid(const PlaybackPosition& position, const ArchiveEntry& entry);

private:
    struct Record {
        std::string key;
        PlaybackPosition position;
    };

    void validateStorageLocation() const;
    std::vector<Record> loadRecords(const std::stop_token& stop) const;
    std::optional<PlaybackPosition> positionNow(const ArchiveEntry& entry, const std::stop_token& stop) const;
    void saveNow(const PlaybackPosition& position, const ArchiveEntry& entry, const std::stop_token& stop) const;

    std::filesystem::path archiveRoot_;
    std::filesystem::path storageURL_;
    SerialExecutor executor_; // last: joined before the fields above go
};

} // namespace mirvak
