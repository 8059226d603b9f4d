#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mirvak {

// What the detection coordinator sees of the recorder it drives. The
// coordinator holds it weakly: the recorder owns the coordinator.
class DetectionRecording {
public:
    virtual ~DetectionRecording() = default;
    virtual std::optional<std::filesystem::path> activeDirectory() const = 0;
    virtual std::optional<std::string> currentDetectionID() const = 0;
};

} // namespace mirvak
