#include "Mirvak/shell/MenuBarStatus.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"

namespace mirvak {

MenuBarStatus MenuBarStatusFacts::of(const RecorderStore& store) {
    const MenuBarStatus status = of(store.isPaused(), store.isRecording(), store.process() != nullptr,
                                    store.phase(), store.requestedStop(), store.workerError().has_value());
    const DetectionCoordinator* detection = store.detection();
    return withPossibleCall(status, detection != nullptr && !detection->possibleCalls().empty());
}

MenuBarStatus MenuBarStatusFacts::withPossibleCall(MenuBarStatus status, bool possibleCall) {
    return status == MenuBarStatus::idle && possibleCall ? MenuBarStatus::possibleCall : status;
}

MenuBarStatus MenuBarStatusFacts::of(bool paused, bool recording, bool workerRunning, const std::string& phase,
                                     bool stopRequested, bool workerError) {
    if (paused) {
        return MenuBarStatus::paused;
    }
    if (!recording) {
        return MenuBarStatus::idle;
    }
    if (!workerRunning) {
        return MenuBarStatus::starting;
    }
    if (phase == "Pausing") {
        return MenuBarStatus::pausing;
    }
    if (stopRequested || phase == "Stopping") {
        return MenuBarStatus::stopping;
    }
    if (workerError || phase == "Worker unresponsive" || phase == "Recording \u00B7 degraded") {
        return MenuBarStatus::degraded;
    }
    if (phase.starts_with("Recording")) {
        return MenuBarStatus::recording;
    }
    return MenuBarStatus::starting;
}

std::string MenuBarStatusFacts::title(MenuBarStatus status) {
    switch (status) {
    case MenuBarStatus::idle:
        return "Mirvak";
    case MenuBarStatus::possibleCall:
        return "Mirvak \u00B7 Possible meeting";
    case MenuBarStatus::starting:
        return "Mirvak \u00B7 Starting capture";
    case MenuBarStatus::recording:
        return "Mirvak \u00B7 Recording";
    case MenuBarStatus::degraded:
        return "Mirvak \u00B7 Recording needs attention";
    case MenuBarStatus::pausing:
        return "Mirvak \u00B7 Pausing";
    case MenuBarStatus::stopping:
        return "Mirvak \u00B7 Stopping";
    case MenuBarStatus::paused:
        return "Mirvak \u00B7 Paused";
    }
    return "Mirvak";
}

std::string MenuBarStatusFacts::iconName(MenuBarStatus status) {
    switch (status) {
    case MenuBarStatus::idle:
        return "media-record";
    case MenuBarStatus::possibleCall:
        return "call-start";
    case MenuBarStatus::starting:
        return "content-loading-symbolic";
    case MenuBarStatus::recording:
        return "media-record";
    case MenuBarStatus::degraded:
        return "dialog-warning";
    case MenuBarStatus::pausing:
    case MenuBarStatus::paused:
        return "media-playback-pause";
    case MenuBarStatus::stopping:
        return "media-playback-stop";
    }
    return "media-record";
}

} // namespace mirvak
