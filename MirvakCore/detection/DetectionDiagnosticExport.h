#pragma once

#include "MirvakCore/detection/DetectionEvent.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <string>
#include <vector>

namespace mirvak {

// The redacted report of recent detection activity that users save and
// send along with a problem. It keeps timing, event kinds, stop causes,
// provider and signal, microphone and output activity, scan facts and the
// decision context; it leaves out everything that names a meeting or a
// person: titles, meeting and channel ids, targets, adapter and reason
// texts, event and occurrence ids (occurrences become ordinals 1, 2, … in
// order of first appearance) and the free-text details of all but a few
// technical kinds.
class DetectionDiagnosticExport {
public:
    static constexpr std::size_t eventLimit = 500;

    // The report of the last 500 events, in the order given, as pretty JSON
    // with sorted keys and whole-second UTC dates; `generatedAt` is now.
    // Throws json::EncodingError for a value JSON cannot hold (a number
    // that is not finite).
    static std::string encode(const std::vector<DetectionEvent>& events);
    static std::string encode(const std::vector<DetectionEvent>& events, Date generatedAt);

    DetectionDiagnosticExport() = delete;
};

} // namespace mirvak
