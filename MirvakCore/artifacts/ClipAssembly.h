#pragma once

#include "MirvakCore/artifacts/ClipPlan.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace mirvak {

// Where each piece of a clip plan lands on the clip's timeline, worked out
// in whole ticks of 1/60,000 s before any media is decoded: the renderer
// only copies the stretches listed here and fills the rest with black or
// silence. It learns what it needs of the segment files through `Probe`, so
// the rules run without any media library.
//
// Per track, a cursor marks the end of what is placed. Each piece, in plan
// order: its source stretch starts at the track's start plus the piece's
// offset and is cut at the end of the source track; a piece that would
// overlap what is placed starts at the cursor instead, its source start
// moved on by as much; a piece left with no length is skipped; a stretch
// between the cursor and the piece becomes a gap. What remains up to the
// clip's end is a final gap.
struct ClipAssembly {
    static constexpr std::int64_t ticksPerSecond = 60'000;
    // The longest side pair a clip is rendered at.
    static constexpr int maximumWidth = 1920;
    static constexpr int maximumHeight = 1080;

    enum class MediaKind { video,
                           audio };

    // A stretch in ticks: on the clip's timeline, or in a file's own time.
    struct Range {
        std::int64_t start = 0;
        std::int64_t duration = 0;
        std::int64_t end() const { return start + duration; }
        bool operator==(const Range&) const = default;
    };

    // What the renderer can tell of a segment's video track.
    struct VideoFormat {
        double width = 0;
        double height = 0;
        double rotationDegrees = 0; // the display matrix's turn, counterclockwise
        double nominalFrameRate = 0;
    };

    class Probe {
    public:
        virtual ~Probe() = default;
        // The time range, in ticks of the file's own time, of the first
        // track of `kind` in `file`; none when it has no such track. Throws
        // when the file cannot be read.
        virtual std::optional<Range> trackRange(const std::filesystem::path& file, MediaKind kind) = 0;
        // The first video track's size, turn and rate.
        virtual VideoFormat videoFormat(const std::filesystem::path& file) = 0;
    };

    // One stretch copied from a file onto the clip: `source` in the file's
    // time, placed from `destination` on.
    struct Insertion {
        std::filesystem::path file;
        Range source;
        std::int64_t destination = 0;
        std::int64_t destinationEnd() const { return destination + source.duration; }
        bool operator==(const Insertion&) const = default;
    };

    struct Track {
        ClipTrackRole role = ClipTrackRole::applicationAudio;
        MediaKind kind = MediaKind::audio;
        std::vector<Insertion> insertions; // in clip order, never overlapping
        std::vector<Range> gaps;           // where nothing was placed, in clip order
    };

    // How the video is rendered: even sides within 1920 by 1080, a whole
    // frame rate from 1 to 60.
    struct VideoSettings {
        int width = 0;
        int height = 0;
        int framesPerSecond = 0;
        bool operator==(const VideoSettings&) const = default;
    };

    std::vector<Track> tracks;   // in plan order
    std::int64_t duration = 0;   // the clip's length, ticks
    std::int64_t fadeLength = 0; // of each audio track's fade in and fade out, ticks
    // None without a video track or without a usable size.
    std::optional<VideoSettings> video;

    // The assembly of `plan`. `checkCancellation` runs before each track and
    // each piece and throws to stop. A file the probe cannot read, or
    // without a track of the kind needed, fails with
    // `ClipExportError::unreadableMedia` naming it (a ClipExportError or a
    // cancellation from the probe passes unchanged); an error of
    // `videoFormat` passes unchanged.
    static ClipAssembly make(const ClipPlan& plan, Probe& probe, const std::function<void()>& checkCancellation);

    // The nearest tick of `seconds`.
    static std::int64_t ticks(double seconds);
    // Sides rounded down to even numbers of at least 2 (swapped by a turn of
    // 90 or 270 degrees), then scaled down to fit 1920 by 1080 keeping the
    // aspect, again even.
    static VideoSettings renderSize(double width, double height, double rotationDegrees);
    // A finite rate of at least 1, at most 60, rounded (halves up); 30 for
    // anything else.
    static int framesPerSecond(double nominalFrameRate);
    // The fade of each audio track: 0.03 s, or a quarter of a shorter clip.
    static std::int64_t fadeFor(std::int64_t duration);
};

} // namespace mirvak
