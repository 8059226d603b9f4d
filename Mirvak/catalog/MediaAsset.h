#pragma once

#include "Mirvak/media/MediaTime.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {

// A media file as a player sees it: its tracks with their media types and
// time ranges, read from the container's header with libavformat. Loading
// reads no media data; `isPlayable()` decodes the first frame of each
// track to prove that the file can be played on its own.
class MediaAsset {
public:
    enum class MediaType { video,
                           audio,
                           other };

    struct TimeRange {
        MediaTime start;
        MediaTime duration;
        MediaTime end() const { return start + duration; }
    };

    struct Track {
        int index = 0; // the stream's index in the file
        MediaType mediaType = MediaType::other;
        std::string codecName;
        TimeRange timeRange;
        // The decoded format as the header states it: audio tracks have a
        // sample rate and channel count, video tracks a size and a frame
        // rate (0 where the header names none).
        int sampleRate = 0;
        int channelCount = 0;
        int width = 0;
        int height = 0;
        double frameRate = 0;
    };

    // Reads the track list. Throws mirvak::Error when the file cannot be
    // opened or is not a media file.
    static MediaAsset load(const std::filesystem::path& file);

    const std::filesystem::path& file() const { return file_; }
    const std::vector<Track>& tracks() const { return tracks_; }
    std::vector<Track> tracks(MediaType type) const;
    // The latest end of its tracks; zero without tracks.
    MediaTime duration() const;
    // True when the file has at least one track and the first frame of
    // every audio and video track decodes. Throws mirvak::Error when the
    // file cannot be read.
    bool isPlayable() const;

private:
    std::filesystem::path file_;
    std::vector<Track> tracks_;
};

} // namespace mirvak
