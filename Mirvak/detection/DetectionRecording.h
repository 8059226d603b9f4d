#pragma once

#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"
#include "MirvakCore/archive/library/detection/DetectionPause.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mirvak {

// What the detection coordinator sees of the recorder it drives. The
// coordinator holds it weakly: the recorder owns the coordinator. GUI
// thread only.
class DetectionRecording {
public:
    virtual ~DetectionRecording() = default;
    virtual std::optional<std::filesystem::path> activeDirectory() const = 0;
    virtual std::optional<std::string> currentDetectionID() const = 0;
    // A worker exists, a recording is paused, or a start is reserved.
    virtual bool isRecording() const = 0;
    // Hands the recording under way to the user: detection no longer drives
    // it, and it goes on.
    virtual void clearCurrentDetectionID() = 0;

    // The recorder's detection-driven operations. Each ends by calling
    // `done` exactly once on the GUI thread (perhaps inside the call), with
    // the error that refused or failed it.
    using Completion = std::function<void(std::exception_ptr)>;
    virtual void startDetectedRecording(const DetectionOccurrence& occurrence, Completion done) = 0;
    virtual void pauseForDetection(const std::string& detectionID, DetectionPause reason, Completion done) = 0;
    virtual void resumeForDetection(const DetectionOccurrence& occurrence, Completion done) = 0;
    virtual void stopForDetection(const std::string& detectionID, const std::string& reason, Completion done) = 0;
};

} // namespace mirvak
