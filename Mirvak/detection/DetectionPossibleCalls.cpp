#include "Mirvak/detection/DetectionPossibleCalls.h"

#include "Mirvak/detection/DetectionCoordinator.h"

namespace mirvak {

DetectionPossibleCalls* DetectionPossibleCalls::of(DetectionCoordinator& detection) {
    if (auto* existing = detection.findChild<DetectionPossibleCalls*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new DetectionPossibleCalls(detection);
}

DetectionPossibleCalls::DetectionPossibleCalls(DetectionCoordinator& detection)
    : QObject(&detection), detection_(detection) {}

std::vector<PossibleCall> DetectionPossibleCalls::possibleCalls() const { return detection_.possibleCalls(); }

std::string DetectionPossibleCalls::possibleCallStatus(const std::string& bundleID,
                                                       const std::optional<MeetingProvider>& provider) const {
    return detection_.waitingText(PossibleCall{bundleID, {}, provider});
}

void DetectionPossibleCalls::dismissPossibleCall(const PossibleCall& call) {
    detection_.dismissPossibleCall(call.bundleID);
}

std::function<void()> DetectionPossibleCalls::openManualSetup() const { return detection_.openManualSetup; }

} // namespace mirvak
