#pragma once

#include "Mirvak/recorder/RecordingIndicatorNotice.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// What the tray icon tells about recording at a glance.
enum class RecordingTrayStatus { idle,
                                    possibleCall,
                                    starting,
                                    recording,
                                    degraded,
                                    pausing,
                                    stopping,
                                    paused };

// "Mirvak", "Mirvak · Recording", … (the tray's tool tip).
std::string_view title(RecordingTrayStatus status);
// The symbol of a still status ("pause.circle.fill"); empty for idle and
// recording, which show the drawn glyph.
std::string_view symbolName(RecordingTrayStatus status);

// What the status is derived from: the recorder's state, the status the
// recording indicator last announced, and whether detection suggests a
// call.
struct RecordingTrayFacts {
    bool paused = false;
    // A worker runs, the recording is paused or a start is reserved.
    bool recording = false;
    bool workerRunning = false;
    std::string phase;
    bool stopRequested = false;
    bool workerError = false;
    std::optional<RecordingIndicatorStatus> announced;
    bool possibleCalls = false;

    // The first rule that holds: paused; not recording (a possible call,
    // else idle); no worker yet (starting); the phase "Pausing"; a stop
    // requested or the phase "Stopping"; a worker error, an unresponsive
    // worker or a degraded phase; the announced status when it is live;
    // else starting. So "recording" waits for the indicator to announce
    // that capture started.
    RecordingTrayStatus derivedStatus() const;
};

} // namespace mirvak
