#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/MediaPlayer.h"
#include "Mirvak/catalog/PlaybackFillers.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <filesystem>
#include <future>
#include <optional>
#include <string>

namespace mirvak {

// Builds what a media player plays for a meeting, off the GUI thread: the
// playback composition of its video, application audio and one optional
// microphone source, laid out as a playback timeline with its fillers.
// Builds run one after another on the assembly's own executor; nothing in
// the library changes. A failure (an unreadable segment, an unwritable
// filler folder) arrives through the future as the error that caused it.
class PlayerItemAssembly {
public:
    explicit PlayerItemAssembly(std::filesystem::path fillerFolder = PlaybackFillers::defaultFolder());

    std::future<MediaPlayer::Item> make(const ArchiveEntry& entry, const std::optional<std::string>& microphoneID);

private:
    PlaybackFillers fillers_;
    SerialExecutor executor_; // last: stopped before the fillers go
};

} // namespace mirvak
