/*
 * Reduces a set of recording facts to one status, and gives each status its title and symbol name.
 * The functions keep no state, so equal facts give equal answers.
 */
#include "Mirvak/recording/indicator/RecordingMenuBarStatus.h"

namespace mirvak {

// The views point into string literals and stay valid for the whole run.
std::string_view title(RecordingMenuBarStatus status) {
    switch (status) {
    case RecordingMenuBarStatus::idle:
        return "Mirvak";
    case RecordingMenuBarStatus::possibleCall:
        return "Mirvak \u00B7 Possible meeting";
    case RecordingMenuBarStatus::starting:
        return "Mirvak \u00B7 Starting capture";
    case RecordingMenuBarStatus::recording:
        return "Mirvak \u00B7 Recording";
    case RecordingMenuBarStatus::degraded:
        return "Mirvak \u00B7 Recording needs attention";
    case RecordingMenuBarStatus::pausing:
        return "Mirvak \u00B7 Pausing";
    case RecordingMenuBarStatus::stopping:
        return "Mirvak \u00B7 Stopping";
    case RecordingMenuBarStatus::paused:
        return "Mirvak \u00B7 Paused";
    }
    return "Mirvak";
}

std::string_view symbolName(RecordingMenuBarStatus status) {
    switch (status) {
    case RecordingMenuBarStatus::idle:
    case RecordingMenuBarStatus::recording:
        // Empty means there is no named symbol, and the caller has to supply a picture itself.
        return {};
    case RecordingMenuBarStatus::possibleCall:
        return "phone.badge.waveform";
    case RecordingMenuBarStatus::starting:
        return "circle.dotted";
    case RecordingMenuBarStatus::degraded:
        return "exclamationmark.circle.fill";
    case RecordingMenuBarStatus::pausing:
    case RecordingMenuBarStatus::paused:
        return "pause.circle.fill";
    case RecordingMenuBarStatus::stopping:
        return "stop.circle.fill";
    }
    return {};
}

// The first matching test wins, so the order is the priority: with phase "Pausing" and a stop
// requested, the answer is pausing.
RecordingMenuBarStatus RecordingMenuBarFacts::derivedStatus() const {
    if (paused) {
        return RecordingMenuBarStatus::paused;
    }
    // Possible calls count only while nothing is recorded.
    if (!recording) {
        return possibleCalls ? RecordingMenuBarStatus::possibleCall : RecordingMenuBarStatus::idle;
    }
    // Without a worker, a requested stop or an error is not looked at.
    if (!workerRunning) {
        return RecordingMenuBarStatus::starting;
    }
    // Phases are compared as whole texts, so rewording one where it is set makes its test here
    // fail.
    if (phase == "Pausing") {
        return RecordingMenuBarStatus::pausing;
    }
    if (stopRequested || phase == "Stopping") {
        return RecordingMenuBarStatus::stopping;
    }
    if (workerError || phase == "Worker unresponsive" || phase == "Recording \u00B7 degraded") {
        return RecordingMenuBarStatus::degraded;
    }
    if (announced == RecordingIndicatorStatus::degraded) {
        return RecordingMenuBarStatus::degraded;
    }
    if (announced == RecordingIndicatorStatus::recording) {
        return RecordingMenuBarStatus::recording;
    }
    // A running worker alone is not yet recording: with no announcement, or one of another status,
    // capture still counts as starting.
    return RecordingMenuBarStatus::starting;
}

} // namespace mirvak
