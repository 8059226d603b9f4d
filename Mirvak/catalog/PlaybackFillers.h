#pragma once

#include "Mirvak/catalog/PlaybackTimeline.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace mirvak {

// The silent and black media a playback timeline plays where a stream has
// none: one file per format in a cache folder, made with the FFmpeg
// libraries the first time a format is needed and made again when missing
// or unreadable. They are never put in the library.
//
// - Silence: AAC-LC at the given sample rate and channel count.
// - Black: H.264 (yuv420p, a key frame every second) at the given size and
//   frame rate.
// Each is `length` seconds long and written under a temporary name, then
// renamed into place, so two builders racing for one format never see a
// half-written file. Safe to use from any thread.
class PlaybackFillers {
public:
    static constexpr double length = 30;

    // `$XDG_CACHE_HOME/Mirvak/playback-fillers`.
    static std::filesystem::path defaultFolder();

    explicit PlaybackFillers(std::filesystem::path folder);

    // Throw mirvak::Error naming the folder when it cannot be made or
    // written, or when no encoder for the format exists.
    std::filesystem::path silence(int sampleRate, int channelCount) const;
    std::filesystem::path black(int width, int height, double frameRate) const;

    // The two as a timeline wants them.
    PlaybackTimeline::Fillers fillers() const;

private:
    std::filesystem::path ensure(const std::string& name, bool audio,
                                 const std::function<void(const std::filesystem::path&)>& write) const;

    std::filesystem::path folder_;
    // Files this object made or checked: later asks only see that they are
    // still there.
    mutable std::mutex mutex_;
    mutable std::set<std::string> checked_;
};

} // namespace mirvak
