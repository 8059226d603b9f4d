#pragma once

#include "Mirvak/detection/PossibleCallSource.h"

#include <QObject>

namespace mirvak {

class DetectionCoordinator;

// The possible calls of detection as the sidebar card and the tray menu
// read them: the coordinator's suggestions, its waiting text, its
// dismissal and its hook to the manual recording setup. A child of the
// coordinator, so that it lives exactly as long.
class DetectionPossibleCalls : public QObject, public PossibleCallSource {
    Q_OBJECT

public:
    // The one adapter of `detection`, made on first use.
    static DetectionPossibleCalls* of(DetectionCoordinator& detection);

    std::vector<PossibleCall> possibleCalls() const override;
    std::string possibleCallStatus(const std::string& bundleID,
                                   const std::optional<MeetingProvider>& provider) const override;
    void dismissPossibleCall(const PossibleCall& call) override;
    std::function<void()> openManualSetup() const override;

private:
    explicit DetectionPossibleCalls(DetectionCoordinator& detection);

    DetectionCoordinator& detection_;
};

} // namespace mirvak
