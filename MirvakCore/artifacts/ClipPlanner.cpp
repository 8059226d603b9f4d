/*
 * Works out which stretches of a meeting's segments make up a clip. The range is checked and
 * clamped to the recording, the sources that take part are chosen, their segments are cut into
 * pieces, and the result is narrowed to the time those pieces span. `plan` and `coveredRange`
 * share this path; the second leaves out the file checks and turns a planning error into an empty
 * result. The two suggestion functions stand apart and look at no segments.
 */
#include "MirvakCore/artifacts/ClipPlanner.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/artifacts/ClipPlanError.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace mirvak {

namespace {

// One microsecond, in seconds: differences up to this size count as rounding, not as time.
constexpr double tolerance = 1e-6;
// Consecutive video segments may overlap by one frame at 15 fps (and the
// tolerance): the capture engine starts the next file with the frame that
// closed the last one.
constexpr double videoOverlapAllowance = 1.0 / 15.0 + 1e-6;
constexpr std::size_t filenameTitleLimit = 120;

// `source` points into the meeting's own list, so a candidate must not outlive the meeting.
struct Candidate {
    const Source* source;
    ClipTrackRole role;
};

bool hasSegments(const Meeting& meeting, const std::string& sourceID) {
    return std::any_of(meeting.segments.begin(), meeting.segments.end(),
                       [&](const Segment& segment) { return segment.sourceID == sourceID; });
}

// The order built here, video, then application audio, then microphone, becomes the track order of
// the plan.
std::vector<Candidate> candidates(const Meeting& meeting, ClipFormat format,
                                  const std::optional<std::string>& microphoneID) {
    std::vector<Candidate> result;
    if (format == ClipFormat::video) {
        // A video source without segments is passed over, so a later one that has some can still
        // be used.
        const auto video = std::find_if(meeting.sources.begin(), meeting.sources.end(), [&](const Source& source) {
            return source.kind == "video" && hasSegments(meeting, source.id);
        });
        if (video == meeting.sources.end()) {
            throw ClipPlanError::of(ClipPlanError::Kind::videoUnavailable);
        }
        result.push_back({&*video, ClipTrackRole::video});
    }
    for (const Source& source : meeting.sources) {
        // Every kind other than these two is treated as application audio.
        if (source.kind != "video" && source.kind != "microphone") {
            result.push_back({&source, ClipTrackRole::applicationAudio});
        }
    }
    // An empty ID means no microphone, the same as none at all; an ID that matches no microphone
    // source is an error.
    if (microphoneID && !microphoneID->empty()) {
        const auto microphone = std::find_if(meeting.sources.begin(), meeting.sources.end(), [&](const Source& s) {
            return s.id == *microphoneID && s.kind == "microphone";
        });
        if (microphone == meeting.sources.end()) {
            throw ClipPlanError::of(ClipPlanError::Kind::microphoneUnavailable);
        }
        result.push_back({&*microphone, ClipTrackRole::microphone});
    }
    return result;
}

// Also keeps NaN starts out of the sort in `piecesOf`, whose comparison would not be a valid
// ordering with them.
bool isUsable(const Segment& segment) {
    return std::isfinite(segment.start) && segment.start >= 0 && std::isfinite(segment.duration) &&
           segment.duration > 0;
}

// Without `directory` the files are not checked and each piece names its
// segment's file as the manifest gives it.
std::vector<ClipPiece> piecesOf(const Meeting& meeting, const std::filesystem::path* directory,
                                const Candidate& candidate, double s, double e) {
    std::vector<const Segment*> segments;
    for (const Segment& segment : meeting.segments) {
        if (segment.sourceID == candidate.source->id && isUsable(segment)) {
            segments.push_back(&segment);
        }
    }
    std::sort(segments.begin(), segments.end(), [](const Segment* a, const Segment* b) {
        // Equal starts are ordered by ID, so the result does not depend on the order in the
        // manifest.
        return a->start != b->start ? a->start < b->start : a->id < b->id;
    });
    std::vector<ClipPiece> pieces;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = *segments[i];
        const double end = segment.start + segment.duration;
        double usableEnd = end;
        if (i + 1 < segments.size()) {
            const double nextStart = segments[i + 1]->start;
            const double overlap = end - nextStart;
            if (overlap > tolerance) {
                const bool tolerated = candidate.role == ClipTrackRole::video && segment.start < nextStart &&
                                       overlap <= videoOverlapAllowance;
                // An overlap counts only where it meets the clip. One from 10 to 12 s does not
                // stop a clip of 20 to 30 s, since max(10, 20) is not below min(30, 12).
                if (!tolerated && std::max(nextStart, s) < std::min(e, end)) {
                    throw ClipPlanError::of(ClipPlanError::Kind::overlappingSegments);
                }
                // The earlier segment gives way: a video segment ending at 10 s before one
                // starting at 9.95 s is used only up to 9.95 s.
                usableEnd = nextStart;
            }
        }
        // For a clip of 5 to 15 s and a segment from 3 to 11 s, `p` is 5 and `d` is 6, so the
        // piece starts 2 s into the file and lands at 0 on the clip.
        const double p = std::max(segment.start, s);
        const double d = std::min(e, usableEnd) - p;
        if (d <= tolerance) {
            continue;
        }
        std::filesystem::path file = segment.file;
        // Comes after the length test, so a file that adds nothing to the clip is not checked and
        // cannot make the plan fail.
        if (directory) {
            const auto safe = Archive::safeMediaURL(segment.file, *directory);
            if (!safe) {
                throw ClipPlanError::unsafeMediaFile(segment.file);
            }
            file = *safe;
        }
        pieces.push_back(ClipPiece{segment.id, std::move(file), p - segment.start, d, p - s});
    }
    return pieces;
}

// Cuts empty time off both ends. For a clip of 10 to 20 s whose pieces span 2 to 9 on its
// timeline, the range becomes 12 to 19 s and each destination moves back by 2. Offsets into the
// files stay, as the same media is played.
ClipPlan trimmed(ClipPlan plan, double s, double e) {
    double lead = std::numeric_limits<double>::infinity();
    double tail = -std::numeric_limits<double>::infinity();
    for (const ClipTrackPlan& track : plan.tracks) {
        for (const ClipPiece& piece : track.pieces) {
            lead = std::min(lead, piece.destination);
            tail = std::max(tail, piece.destination + piece.duration);
        }
    }
    // `lead` is still infinite only when no piece was seen.
    if (!std::isfinite(lead)) {
        throw ClipPlanError::of(ClipPlanError::Kind::noMediaInRange);
    }
    if (lead <= tolerance && (e - s) - tail <= tolerance) {
        return plan;
    }
    plan.range = {s + lead, s + tail};
    // The requested length passed this test earlier, but the narrowed one may not.
    if ((s + tail) - (s + lead) + tolerance < ClipPlanner::minimumDuration) {
        throw ClipPlanError::tooShort(ClipPlanner::minimumDuration);
    }
    for (ClipTrackPlan& track : plan.tracks) {
        for (ClipPiece& piece : track.pieces) {
            piece.destination -= lead;
        }
    }
    return plan;
}

// Characters a file name must not hold: path separators, line breaks and
// control characters.
bool isFilenameHazard(char32_t c) {
    return c == U'/' || c == U':' || c == U'\\' || text::isLineBreak(c) || text::isControl(c);
}

// Space separators (Zs) and tab, not line breaks.
bool isBlank(char32_t c) { return c == U'\t' || (text::isWhitespace(c) && !text::isLineBreak(c)); }

// For text that is all blank, `first` is the end and `last` the beginning, so the comparison
// yields an empty string instead of a reversed range.
std::u32string trimmedBy(std::u32string value, bool (*blank)(char32_t)) {
    const auto first = std::find_if_not(value.begin(), value.end(), blank);
    const auto last = std::find_if_not(value.rbegin(), value.rend(), blank).base();
    return first < last ? std::u32string(first, last) : std::u32string();
}

bool isBlankOrLineBreak(char32_t c) { return isBlank(c) || text::isLineBreak(c); }

ClipPlan planned(const Meeting& meeting, const std::filesystem::path* directory, ClipTimeRange range,
                 ClipFormat format, const std::optional<std::string>& microphoneID) {
    if (!std::isfinite(range.start) || !std::isfinite(range.end) || !(range.start < range.end)) {
        throw ClipPlanError::of(ClipPlanError::Kind::invalidRange);
    }
    const double recording = meeting.duration();
    // Written as a negation so that a NaN recording length is also refused.
    if (!(range.start < recording)) {
        throw ClipPlanError::of(ClipPlanError::Kind::outsideRecording);
    }
    const double s = std::max(range.start, 0.0);
    const double e = std::min(range.end, recording);
    // Measured after clamping, so time asked for outside the recording does not count. Both limits
    // give way by the tolerance.
    const double length = e - s;
    if (length + tolerance < ClipPlanner::minimumDuration) {
        throw ClipPlanError::tooShort(ClipPlanner::minimumDuration);
    }
    if (length > ClipPlanner::maximumDuration + tolerance) {
        throw ClipPlanError::tooLong(ClipPlanner::maximumDuration);
    }
    ClipPlan plan;
    plan.meetingID = meeting.id();
    plan.format = format;
    plan.range = {s, e};
    for (const Candidate& candidate : candidates(meeting, format, microphoneID)) {
        std::vector<ClipPiece> pieces = piecesOf(meeting, directory, candidate, s, e);
        // A source with nothing in the range adds no track; it is an error only when this holds
        // for all of them.
        if (!pieces.empty()) {
            plan.tracks.push_back(ClipTrackPlan{candidate.source->id, candidate.role, std::move(pieces)});
        }
    }
    if (plan.tracks.empty()) {
        throw ClipPlanError::of(ClipPlanError::Kind::noMediaInRange);
    }
    return trimmed(std::move(plan), s, e);
}

} // namespace

ClipPlan ClipPlanner::plan(const Meeting& meeting, const std::filesystem::path& directory, ClipTimeRange range,
                           ClipFormat format, const std::optional<std::string>& microphoneID) {
    return planned(meeting, &directory, range, format, microphoneID);
}

std::optional<ClipTimeRange> ClipPlanner::coveredRange(const Meeting& meeting, ClipTimeRange range,
                                                       ClipFormat format,
                                                       const std::optional<std::string>& microphoneID) {
    try {
        // A null directory turns off the file checks, so a range can come back here even where
        // `plan` would refuse a file.
        return planned(meeting, nullptr, range, format, microphoneID).range;
    } catch (const ClipPlanError&) {
        return std::nullopt;
    }
}

// Accepts the ends in either order; a non-finite start becomes 0 and a non-finite end becomes the
// start, which gives the minimum length.
ClipTimeRange ClipPlanner::suggestedRange(double start, double end, double meetingDuration) {
    const double recording = std::isfinite(meetingDuration) && meetingDuration >= 0 ? meetingDuration : 0;
    const double a = std::isfinite(start) ? start : 0;
    const double b = std::isfinite(end) ? end : a;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const double length = std::clamp(hi - lo, minimumDuration, maximumDuration);
    if (recording <= length) {
        return {0, recording};
    }
    // Moves the range back rather than shortening it at the end of the recording: with a length of
    // 30, a start of 90 in a recording of 100 s gives 70 to 100.
    const double first = std::min(std::max(lo, 0.0), recording - length);
    return {first, first + length};
}

std::string ClipPlanner::suggestedFilename(const std::string& meetingTitle, double start, ClipFormat format) {
    std::u32string title = text::codePoints(meetingTitle);
    // Replaced before trimming, so a line break at either end becomes a dash and stays.
    std::replace_if(title.begin(), title.end(), isFilenameHazard, U'-');
    title = trimmedBy(std::move(title), isBlankOrLineBreak);
    // Leading dots go, as they hide a file on Unix-like systems. A title of dots alone is erased
    // whole and falls back to "Meeting".
    title.erase(0, title.find_first_not_of(U'.') == std::u32string::npos ? title.size()
                                                                         : title.find_first_not_of(U'.'));
    std::string name = title.empty() ? "Meeting" : text::utf8(title);
    const std::vector<std::size_t> boundaries = characterBoundaries(name);
    // The cut uses a character boundary as its offset, since cutting at a plain byte count could
    // split a character. Trimming again removes a blank left at the cut.
    if (boundaries.size() > filenameTitleLimit + 1) {
        name = text::utf8(trimmedBy(text::codePoints(name.substr(0, boundaries[filenameTitleLimit])), isBlank));
    }
    // Kept in doubles, so a start far beyond any recording cannot overflow.
    const double whole = std::isfinite(start) && start > 0 ? std::floor(start) : 0;
    const std::string time =
        whole < 3600 ? fmt::format("{:.0f}m{:02.0f}s", std::floor(whole / 60), std::fmod(whole, 60))
                     : fmt::format("{:.0f}h{:02.0f}m", std::floor(whole / 3600), std::floor(std::fmod(whole, 3600) / 60));
    return fmt::format("{} \u2013 {}.{}", name, time, fileExtension(format));
}

} // namespace mirvak
