#pragma once

#include "MirvakCore/artifacts/ClipPlan.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mirvak {

class Meeting;

// Turns a requested stretch of a meeting into an exact clip plan, and
// suggests clip ranges and file names. Pure functions apart from the
// symbolic-link checks of the segment files; callable from any thread.
struct ClipPlanner {
    ClipPlanner() = delete;

    static constexpr double minimumDuration = 1.0;
    static constexpr double maximumDuration = 1800.0;

    // The plan of `range` of `meeting`, whose folder is `directory`. Steps,
    // the first failure ending the call with a `ClipPlanError`:
    //  1. the range must be finite and end after it starts (invalidRange);
    //  2. it must start before the recording's end (outsideRecording);
    //  3. clamped to the recording, it must last 1 s to 30 min, each within
    //     a microsecond (tooShort, tooLong);
    //  4. tracks: for video the first video source with segments
    //     (videoUnavailable without), every application-audio source, and
    //     the microphone `microphoneID` names when not empty
    //     (microphoneUnavailable when it is no microphone of the meeting);
    //  5. pieces per track from its usable segments (finite start ≥ 0,
    //     finite duration > 0) in start order: an overlap with the next
    //     segment is refused when it reaches into the range
    //     (overlappingSegments), except up to 1/15 s between video
    //     segments; the later segment keeps the overlapped stretch. Only a
    //     segment that contributes has its file checked (unsafeMediaFile);
    //  6. tracks without pieces are dropped (noMediaInRange when none is
    //     left), and the range is trimmed to where media lies, which must
    //     still last 1 s (tooShort).
    // Nothing is written.
    static ClipPlan plan(const Meeting& meeting, const std::filesystem::path& directory, ClipTimeRange range,
                         ClipFormat format, const std::optional<std::string>& microphoneID);

    // The stretch the plan of `range` covers (clamped to the recording and
    // trimmed to where media lies, so a range that starts or ends in a
    // pause is shorter), worked out from the manifest alone: the files are
    // not checked. None where `plan` refuses the range for any other
    // reason.
    static std::optional<ClipTimeRange> coveredRange(const Meeting& meeting, ClipTimeRange range, ClipFormat format,
                                                     const std::optional<std::string>& microphoneID);

    // A range around a point or passage: at least 1 s, at most 30 min,
    // inside the recording (the whole recording when it is shorter).
    static ClipTimeRange suggestedRange(double start, double end, double meetingDuration);

    // "<title> – 12m05s.mp4" ("1h05m" from an hour on): the title cleaned of
    // path separators, line breaks and control characters (each becomes
    // "-"), trimmed, without leading dots, at most 120 characters, and
    // "Meeting" when nothing is left.
    static std::string suggestedFilename(const std::string& meetingTitle, double start, ClipFormat format);
};

} // namespace mirvak
