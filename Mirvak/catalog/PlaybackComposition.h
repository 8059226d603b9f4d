#pragma once

#include "Mirvak/catalog/MediaAsset.h"
#include "Mirvak/media/MediaTime.h"
#include "Mirvak/catalog/ArchiveEntry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// A meeting's recorded segments laid out for playback: one track per
// chosen source, each segment file placed at its recorded start on the
// meeting timeline, holes (pauses, gaps) left as empty time. Every track
// shares the timeline, so video, application audio and microphone stay in
// step. The clips refer to the files in place; nothing is copied.
struct PlaybackComposition {
    // Segment positions are converted at this timescale.
    static constexpr std::int32_t timescale = 60000;

    struct Clip {
        std::filesystem::path file;
        MediaTime sourceStart; // where the clip starts inside the file's track
        MediaTime duration;
        MediaTime position;      // where it plays on the meeting timeline
        MediaAsset::Track track; // the file's track it plays, with its format
        MediaTime end() const { return position + duration; }
    };

    struct Track {
        std::string sourceID;
        MediaAsset::MediaType mediaType = MediaAsset::MediaType::audio;
        std::vector<Clip> clips; // in timeline order, never overlapping
        // The end of its last clip; zero for a track without clips.
        MediaTime duration() const;
    };

    std::vector<Track> tracks; // in the manifest's order of sources

    // The end of the longest track; zero when there is nothing to play.
    MediaTime duration() const;
};

// Builds the composition of an archive entry: its video and application
// audio sources, plus the microphone source `sourceID` when given (no
// microphone otherwise). Reads each segment file's track list and time
// range; changes nothing on disk.
//
// Throws DomainError::invalidFileName() for a segment name that is not a
// plain media file of the meeting folder, DomainError::corruptFile() for a
// file without a track of its source's media type, the reading error of a
// file that cannot be read, and DomainError "Mirvak" code 1 "Overlapping
// source segments; inspect original media." when a segment starts before
// the previous one of its source ends. A video clip that runs into the next
// segment by at most one frame at 15 frames per second is shortened to
// meet it instead.
PlaybackComposition makePlaybackComposition(const ArchiveEntry& entry, const std::optional<std::string>& sourceID);

} // namespace mirvak
