#pragma once

#include "MirvakCore/platform/Error.h"

#include <string>

namespace mirvak {

// Why a clip cannot be planned. The description is the text the clip export
// shows as its problem.
class ClipPlanError : public Error {
public:
    enum class Kind {
        tooShort,        // carries the shortest length, seconds
        tooLong,         // carries the longest length, seconds
        unsafeMediaFile, // carries the segment's file name
        invalidRange,
        outsideRecording,
        microphoneUnavailable,
        videoUnavailable,
        noMediaInRange,
        overlappingSegments,
    };

    static ClipPlanError tooShort(double seconds);
    static ClipPlanError tooLong(double seconds);
    static ClipPlanError unsafeMediaFile(std::string name);
    static ClipPlanError of(Kind kind); // a case that carries nothing

    Kind kind() const noexcept { return kind_; }
    double seconds() const noexcept { return seconds_; }
    const std::string& fileName() const noexcept { return fileName_; }

    // Same case and equal carried value.
    friend bool operator==(const ClipPlanError& a, const ClipPlanError& b) {
        return a.kind_ == b.kind_ && a.seconds_ == b.seconds_ && a.fileName_ == b.fileName_;
    }

    // "1 second", "30 seconds", "1 minute", "30 minutes": whole seconds
    // (halves away from zero), in minutes when a whole number of them.
    static std::string durationPhrase(double seconds);

private:
    ClipPlanError(Kind kind, double seconds, std::string fileName);

    Kind kind_;
    double seconds_ = 0;
    std::string fileName_;
};

} // namespace mirvak
