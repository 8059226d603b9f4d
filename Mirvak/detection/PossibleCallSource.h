#pragma once

#include "MirvakCore/detection/DetectionPreferences.h"
#include "MirvakCore/detection/PossibleCall.h"
#include "MirvakCore/detection/PossibleCallExplanation.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the possible-call card reads of detection: the suggested calls, the explanation
// for one, the dismissal and the hook that opens the manual recording
// setup. Detection coordination provides it; the card observes `changed`.
class PossibleCallSource {
public:
    virtual ~PossibleCallSource() = default;
    virtual std::vector<PossibleCall> possibleCalls() const = 0;
    virtual std::string possibleCallStatus(const std::string& bundleID,
                                           const std::optional<MeetingProvider>& provider) const = 0;
    virtual void dismissPossibleCall(const PossibleCall& call) = 0;
    // Opens the manual recording setup; empty when nothing installed it.
    virtual std::function<void()> openManualSetup() const = 0;
};

} // namespace mirvak
