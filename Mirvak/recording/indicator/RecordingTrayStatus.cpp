/*
 * Reduces a snapshot of recorder facts to one tray status, and maps a status to its title and
 * symbol name. The tests in derivedStatus run from top to bottom and return at the first match, so
 * their order is the priority. Both lookups return string literals, so the views stay valid for
 * the whole run of the program.
 */
#include "Mirvak/recording/indicator/RecordingTrayStatus.h"

namespace mirvak {

std::string_view title(RecordingTrayStatus status) {
    switch (status) {
    case RecordingTrayStatus::idle:
        return "Mirvak";
    case RecordingTrayStatus::possibleCall:
        return "Mirvak \u00B7 Possible meeting";
    case RecordingTrayStatus::starting:
        return "Mirvak \u00B7 Starting capture";
    case RecordingTrayStatus::recording:
        return "Mirvak \u00B7 Recording";
    case RecordingTrayStatus::degraded:
        return "Mirvak \u00B7 Recording needs attention";
    case RecordingTrayStatus::pausing:
        return "Mirvak \u00B7 Pausing";
    case RecordingTrayStatus::stopping:
        return "Mirvak \u00B7 Stopping";
    case RecordingTrayStatus::paused:
        return "Mirvak \u00B7 Paused";
    }
    return "Mirvak";
}

std::string_view symbolName(RecordingTrayStatus status) {
    switch (status) {
    case RecordingTrayStatus::idle:
    case RecordingTrayStatus::recording:
        return {};
    case RecordingTrayStatus::possibleCall:
        return "phone.badge.waveform";
    case RecordingTrayStatus::starting:
        return "circle.dotted";
    case RecordingTrayStatus::degraded:
        return "exclamationmark.circle.fill";
    case RecordingTrayStatus::pausing:
    case RecordingTrayStatus::paused:
        return "pause.circle.fill";
    case RecordingTrayStatus::stopping:
        return "stop.circle.fill";
    }
    return {};
}

RecordingTrayStatus RecordingTrayFacts::derivedStatus() const {
    if (paused) {
        return RecordingTrayStatus::paused;
    }
    if (!recording) {
        return possibleCalls ? RecordingTrayStatus::possibleCall : RecordingTrayStatus::idle;
    }
    if (!workerRunning) {
        return RecordingTrayStatus::starting;
    }
    // The phase is compared as exact text, case included. A phase that matches none of the names
    // used here leaves the choice to the later tests.
    if (phase == "Pausing") {
        return RecordingTrayStatus::pausing;
    }
    // Tested before the error rule: with stopRequested and workerError both true, the result is
    // stopping, not degraded.
    if (stopRequested || phase == "Stopping") {
        return RecordingTrayStatus::stopping;
    }
    if (workerError || phase == "Worker unresponsive" || phase == "Recording \u00B7 degraded") {
        return RecordingTrayStatus::degraded;
    }
    if (announced == RecordingIndicatorStatus::degraded) {
        return RecordingTrayStatus::degraded;
    }
    // An empty optional equals neither value, so with nothing announced yet both comparisons fail
    // and the status is starting.
    if (announced == RecordingIndicatorStatus::recording) {
        return RecordingTrayStatus::recording;
    }
    return RecordingTrayStatus::starting;
}

} // namespace mirvak
