#include "Mirvak/catalog/PlaybackTimeline.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

using Clip = PlaybackComposition::Clip;
using Track = PlaybackComposition::Track;

// Shorter stretches are rounding, not holes: no filler for them.
constexpr double holeTolerance = 0.0005;

std::string seconds(double value) {
    // Fixed notation with a point in any locale, to the microsecond: 1.5 becomes "1.500000".
    return fmt::format("{:.6f}", value);
}

std::string part(const std::filesystem::path& file, double start, double length) {
    // For "/a.mp4" from 1.5 for 2 seconds this gives "%6%/a.mp4,start=1.500000,length=2.000000".
    return PlaybackTimeline::quoted(file.string()) + ",start=" + seconds(start) + ",length=" + seconds(length);
}

// Parts of `file` (a filler of `length` seconds) covering [from, to).
void fill(std::vector<std::string>& parts, const std::filesystem::path& file, double length, double from, double to) {
    // A filler is repeated from its start: 25 seconds with a 10 second filler give parts of 10, 10
    // and 5. When `to` is not after `from`, nothing is added.
    for (double at = from; to - at > holeTolerance;) {
        const double piece = std::min(length, to - at);
        parts.push_back(part(file, 0, piece));
        at += piece;
    }
}

struct AudioFormat {
    int sampleRate = 0;
    int channelCount = 0;
    auto operator<=>(const AudioFormat&) const = default;
};

AudioFormat audioFormatOf(const Clip& clip) {
    return {clip.track.sampleRate, clip.track.channelCount};
}

bool videoFormatsMatch(const MediaAsset::Track& a, const MediaAsset::Track& b) {
    return a.codecName == b.codecName && a.width == b.width && a.height == b.height &&
           std::lround(a.frameRate) == std::lround(b.frameRate);
}

// One stream of the timeline: its header and parts, `clips` at their
// places and the filler wherever they leave time uncovered up to `end`
// (no trailing filler when `end` is negative).
std::string stream(const std::vector<const Clip*>& clips, const std::filesystem::path& filler, double fillerLength,
                   double end, const std::string& delayOpen) {
    std::vector<std::string> parts;
    if (!delayOpen.empty()) {
        // The header has to come before the stream's first part.
        parts.push_back(delayOpen);
    }
    double cursor = 0;
    for (const Clip* clip : clips) {
        const double position = clip->position.seconds();
        // Parts are written in the order of `clips`, without sorting; the filler covers the time
        // from the end of what is already laid out to this clip's position.
        fill(parts, filler, fillerLength, cursor, position);
        parts.push_back(part(clip->file, clip->sourceStart.seconds(), clip->duration.seconds()));
        // The maximum keeps the cursor from moving back when a clip ends before an earlier one
        // does.
        cursor = std::max(cursor, clip->end().seconds());
    }
    if (end >= 0) {
        fill(parts, filler, fillerLength, cursor, end);
    }
    std::string text = "!new_stream";
    for (const std::string& line : parts) {
        text += ";" + line;
    }
    return text;
}

} // namespace

std::string PlaybackTimeline::quoted(const std::string& value) {
    // The length counts bytes, and the reader takes that many as they are, so separators in a file
    // name need no escaping: "a;b" becomes "%3%a;b".
    return fmt::format("%{}%{}", value.size(), value);
}

PlaybackTimeline PlaybackTimeline::make(const PlaybackComposition& composition, const Fillers& fillers) {
    PlaybackTimeline timeline;
    timeline.duration = composition.duration().seconds();
    // Without a usable duration there is nothing to lay out, so the result is returned before any
    // stream or graph is built.
    if (!std::isfinite(timeline.duration) || timeline.duration <= 0) {
        timeline.duration = 0;
        return timeline;
    }
    std::vector<std::string> streams;

    for (const Track& track : composition.tracks) {
        if (track.mediaType != MediaAsset::MediaType::video || track.clips.empty()) {
            continue;
        }
        const MediaAsset::Track& first = track.clips.front().track;
        const std::filesystem::path black = fillers.black(first.width, first.height, first.frameRate);
        std::vector<const Clip*> clips;
        // The header promises one h264 format for the whole stream. A single clip with another
        // codec, size or rounded rate therefore leaves the header out.
        bool uniform = first.codecName == "h264";
        timeline.firstPicture = track.clips.front().position.seconds();
        for (const Clip& clip : track.clips) {
            clips.push_back(&clip);
            uniform = uniform && videoFormatsMatch(clip.track, first);
            timeline.firstPicture = std::min(timeline.firstPicture, clip.position.seconds());
        }
        timeline.firstPicture = std::clamp(timeline.firstPicture, 0.0, timeline.duration);
        const std::string delayOpen =
            uniform ? fmt::format("!delay_open,media_type=video,codec=h264,w={},h={},fps={}", first.width,
                                  first.height, std::lround(first.frameRate))
                    : std::string();
        // The negative end means that no black follows the last clip.
        streams.push_back(stream(clips, black, fillers.length, -1, delayOpen));
        timeline.hasVideo = true;
        break; // one picture
    }

    for (const Track& track : composition.tracks) {
        if (track.mediaType != MediaAsset::MediaType::audio) {
            continue;
        }
        // Formats in order of first appearance.
        std::vector<AudioFormat> formats;
        for (const Clip& clip : track.clips) {
            if (std::find(formats.begin(), formats.end(), audioFormatOf(clip)) == formats.end()) {
                formats.push_back(audioFormatOf(clip));
            }
        }
        // A track with 48000 Hz stereo clips and 44100 Hz mono clips gives two streams, each
        // silent while the other plays.
        for (const AudioFormat& format : formats) {
            std::vector<const Clip*> clips;
            bool uniform = true;
            for (const Clip& clip : track.clips) {
                if (audioFormatOf(clip) == format) {
                    clips.push_back(&clip);
                    // Rate and channels already agree within the group, so only the codec is left
                    // to check.
                    uniform = uniform && clip.track.codecName == "aac";
                }
            }
            const std::filesystem::path silence = fillers.silence(format.sampleRate, format.channelCount);
            const std::string delayOpen =
                uniform ? fmt::format("!delay_open,media_type=audio,codec=aac,samplerate={}", format.sampleRate)
                        : std::string();
            // Padded with silence up to the full duration, so sound streams cover the timeline
            // even when their clips end early.
            streams.push_back(stream(clips, silence, fillers.length, timeline.duration, delayOpen));
            ++timeline.audioStreams;
        }
    }

    timeline.url = "edl://";
    for (std::size_t i = 0; i < streams.size(); ++i) {
        timeline.url += (i == 0 ? "" : ";") + streams[i];
    }
    if (timeline.audioStreams == 1) {
        // A single stream needs no mixing, and anull passes it through unchanged.
        timeline.audioGraph = "[aid1] anull [ao]";
    } else if (timeline.audioStreams > 1) {
        for (int i = 1; i <= timeline.audioStreams; ++i) {
            timeline.audioGraph += fmt::format("[aid{}] ", i);
        }
        // normalize=0 stops amix from turning its inputs down. Two streams give "[aid1] [aid2]
        // amix=inputs=2:normalize=0 [ao]".
        timeline.audioGraph += fmt::format("amix=inputs={}:normalize=0 [ao]", timeline.audioStreams);
    }
    return timeline;
}

} // namespace mirvak
