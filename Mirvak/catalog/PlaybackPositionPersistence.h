#pragma once

#include "Mirvak/catalog/PlaybackPosition.h"
#include "Mirvak/catalog/ArchiveEntry.h"

#include <future>
#include <optional>

namespace mirvak {

// Where the playback position store keeps what it remembers.
class PlaybackPositionPersistence {
public:
    virtual ~PlaybackPositionPersistence() = default;
    virtual std::future<std::optional<PlaybackPosition>> position(ArchiveEntry entry) = 0;
    virtual std::future<void> save(PlaybackPosition position, ArchiveEntry entry) = 0;
};

} // namespace mirvak
