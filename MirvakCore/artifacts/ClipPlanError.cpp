/*
 * Gives each planning failure its message when the error is built. The factories fill in only the
 * value their case carries, and the one private constructor turns case and value into text, with
 * `durationPhrase` wording the lengths.
 */
#include "MirvakCore/artifacts/ClipPlanError.h"

#include <cmath>

#include <fmt/format.h>

namespace mirvak {

namespace {

// `seconds` matters only to the two length cases and `name` only to the unsafe file; the other
// texts are fixed.
std::string describe(ClipPlanError::Kind kind, double seconds, const std::string& name) {
    using Kind = ClipPlanError::Kind;
    switch (kind) {
    case Kind::tooShort:
        return "Clips must be at least " + ClipPlanError::durationPhrase(seconds) + " long.";
    case Kind::tooLong:
        return "Clips can be at most " + ClipPlanError::durationPhrase(seconds) + " long. Choose a shorter range.";
    case Kind::unsafeMediaFile:
        return "The original media file " + name + " cannot be read safely.";
    case Kind::invalidRange:
        return "The clip must end after it starts.";
    case Kind::outsideRecording:
        return "The clip starts after the end of the recording.";
    case Kind::microphoneUnavailable:
        return "The selected microphone is not part of this meeting.";
    case Kind::videoUnavailable:
        return "This meeting has no recorded video. Export audio instead.";
    case Kind::noMediaInRange:
        return "No audio or video was recorded in this range.";
    case Kind::overlappingSegments:
        return "Original segments overlap in this range; inspect the original media.";
    }
    return {};
}

} // namespace

// `describe` must see the name before it is moved into the member, which holds because the base is
// initialized first.
ClipPlanError::ClipPlanError(Kind kind, double seconds, std::string fileName)
    : Error(describe(kind, seconds, fileName)), kind_(kind), seconds_(seconds), fileName_(std::move(fileName)) {}

ClipPlanError ClipPlanError::tooShort(double seconds) { return ClipPlanError(Kind::tooShort, seconds, {}); }
ClipPlanError ClipPlanError::tooLong(double seconds) { return ClipPlanError(Kind::tooLong, seconds, {}); }
ClipPlanError ClipPlanError::unsafeMediaFile(std::string name) {
    return ClipPlanError(Kind::unsafeMediaFile, 0, std::move(name));
}
// Leaves the seconds at 0 and the name empty, so two errors made here are equal exactly when their
// cases are.
ClipPlanError ClipPlanError::of(Kind kind) { return ClipPlanError(kind, 0, {}); }

std::string ClipPlanError::durationPhrase(double seconds) {
    // Kept in doubles: any value the phrase is asked for fits, and a huge
    // one cannot overflow an integer conversion.
    const double n = std::round(seconds);
    // The lower bound keeps 0, whose remainder is also 0, from reading as "0 minutes". Thus 59.6
    // rounds to 60 and gives "1 minute", 90 stays "90 seconds" and 120 gives "2 minutes".
    if (n >= 60 && std::fmod(n, 60) == 0) {
        return n == 60 ? "1 minute" : fmt::format("{:.0f} minutes", n / 60);
    }
    return n == 1 ? "1 second" : fmt::format("{:.0f} seconds", n);
}

} // namespace mirvak
