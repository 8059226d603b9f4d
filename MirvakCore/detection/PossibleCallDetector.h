#pragma once

#include "MirvakCore/detection/AudioProcessSample.h"
#include "MirvakCore/detection/PossibleCall.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Suggests a possible call when a call-capable application keeps its audio
// input active for a while. A plain value without input, output or clock of
// its own; its owner serialises the calls and passes the host uptime.
class PossibleCallDetector {
public:
    // A stretch of input activity counts once it lasted this long.
    static constexpr double suggestAfter = 2;
    // A longer gap between active observations starts a new stretch.
    static constexpr double longestGap = 10;
    // An application not seen active for this long is forgotten (its
    // dismissal too).
    static constexpr double forgetAfter = 20;

    // The call-capable application of a process identity: the first row
    // whose identity, ignoring case, equals it or is followed by "." at its
    // start (helper processes and other channels count as their
    // application); "us.zoom.caphost" counts as Zoom.
    static std::optional<PossibleCall> app(std::string_view bundleID);

    // One poll; returns the calls to suggest now, sorted by identity. A
    // time that is not finite changes nothing and suggests nothing.
    std::vector<PossibleCall> observe(const std::vector<AudioProcessSample>& samples, double now);

    // The user does not want the suggestion of this application (exact
    // identity) while its activity lasts.
    void dismiss(const std::string& bundleID);

private:
    struct Activity {
        double first = 0;
        double last = 0;
        bool dismissed = false;
        PossibleCall call;
    };
    std::map<std::string, Activity> activity_;
};

} // namespace mirvak
