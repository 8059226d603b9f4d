/*
 * Lays out the recorded segments of an archive entry as clips on one timeline, a track for each
 * chosen source. The builder sorts a source's segments, reads their media files, trims each clip
 * to what both the segment and the file cover, and checks it against a cursor holding the end of
 * the previous segment. A segment that fails a check throws out of the whole build, so a caller
 * gets a complete composition or none. That enforced order lets a track's duration be read from
 * its last clip.
 */
#include "Mirvak/catalog/PlaybackComposition.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/DomainError.h"

#include <fmt/format.h>

#include <algorithm>

namespace mirvak {

namespace {

const MediaTime zero = MediaTime::make(0, PlaybackComposition::timescale);
// Video segments of one source may overlap by up to one frame period of
// the slowest usual capture rate where one file's last frame outlasts
// the next file's start.
const MediaTime videoSeamTolerance = MediaTime::make(1, 15);

Error unplaceable(const Segment& segment) {
    return Error(fmt::format("The segment “{}” cannot be placed on the meeting timeline.", segment.file));
}

} // namespace

MediaTime PlaybackComposition::Track::duration() const {
    return clips.empty() ? zero : clips.back().end();
}

MediaTime PlaybackComposition::duration() const {
    MediaTime longest = zero;
    for (const Track& track : tracks) {
        MediaTime end = track.duration();
        if (end > longest) {
            longest = end;
        }
    }
    return longest;
}

PlaybackComposition makePlaybackComposition(const ArchiveEntry& entry, const std::optional<std::string>& sourceID) {
    PlaybackComposition composition;
    const Meeting& meeting = entry.meeting;
    for (const Source& source : meeting.sources) {
        if (source.kind == "microphone" && (!sourceID || *sourceID != source.id)) {
            continue;
        }
        PlaybackComposition::Track track;
        track.sourceID = source.id;
        track.mediaType = source.kind == "video" ? MediaAsset::MediaType::video : MediaAsset::MediaType::audio;

        std::vector<Segment> segments;
        std::copy_if(meeting.segments.begin(), meeting.segments.end(), std::back_inserter(segments),
                     [&](const Segment& segment) { return segment.sourceID == source.id; });
        // Equal start times fall back to the id, so the result does not depend on the order of the
        // manifest.
        std::stable_sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
            return a.start < b.start || (a.start == b.start && a.id < b.id);
        });

        MediaTime cursor = zero;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const Segment& segment = segments[i];
            std::optional<std::filesystem::path> file = Archive::safeMediaURL(segment.file, entry.directory);
            if (!file) {
                throw DomainError::invalidFileName();
            }
            MediaAsset asset = MediaAsset::load(*file);
            std::vector<MediaAsset::Track> fileTracks = asset.tracks(track.mediaType);
            if (fileTracks.empty()) {
                throw DomainError::corruptFile();
            }
            const MediaAsset::TimeRange range = fileTracks.front().timeRange;

            MediaTime start = MediaTime::fromSeconds(segment.start, PlaybackComposition::timescale);
            // Subtracting two converted positions, instead of converting the duration alone, puts
            // this end on the same tick as a next segment that starts at the same second value;
            // separate rounding could trip the overlap check.
            MediaTime length =
                MediaTime::fromSeconds(segment.start + segment.duration, PlaybackComposition::timescale) - start;
            MediaTime duration = minimum(range.duration, length);
            if (!start.isNumeric() || !length.isNumeric() || !range.duration.isNumeric() || duration < zero) {
                throw unplaceable(segment);
            }

            if (track.mediaType == MediaAsset::MediaType::video && i + 1 < segments.size()) {
                MediaTime next = MediaTime::fromSeconds(segments[i + 1].start, PlaybackComposition::timescale);
                MediaTime overrun = start + duration - next;
                // With a start of 0, a duration of 10.05 s and the next segment at 10 s, the
                // overrun of 0.05 s is within 1/15 s and the clip becomes 10 s long. An overrun of
                // 0.1 s is left as it is and throws on the next pass.
                if (next.isNumeric() && next > start && overrun > zero && overrun <= videoSeamTolerance) {
                    duration = next - start;
                }
            }

            if (start < cursor) {
                throw DomainError(DomainError::mirvak, 1, "Overlapping source segments; inspect original media.");
            }
            // A segment of zero length adds no clip, yet the cursor still moves to its start.
            if (duration > zero) {
                track.clips.push_back(PlaybackComposition::Clip{*file, range.start, duration, start, fileTracks.front()});
            }
            cursor = start + duration;
        }
        composition.tracks.push_back(std::move(track));
    }
    return composition;
}

} // namespace mirvak
