/*
 * Queues the building of a playback timeline on a serial executor and hands the result back
 * through a future.
 */
#include "Mirvak/catalog/PlayerItemAssembly.h"

#include "Mirvak/catalog/PlaybackComposition.h"

namespace mirvak {

PlayerItemAssembly::PlayerItemAssembly(std::filesystem::path fillerFolder) : fillers_(std::move(fillerFolder)) {}

std::future<MediaPlayer::Item> PlayerItemAssembly::make(const ArchiveEntry& entry,
                                                        const std::optional<std::string>& microphoneID) {
    // Entry and microphone are captured by value, since the caller's references may be gone when
    // this runs.
    return executor_.submit([this, entry, microphoneID]() -> MediaPlayer::Item {
        const PlaybackComposition composition = makePlaybackComposition(entry, microphoneID);
        return std::make_shared<const PlaybackTimeline>(PlaybackTimeline::make(composition, fillers_.fillers()));
    });
}

} // namespace mirvak
