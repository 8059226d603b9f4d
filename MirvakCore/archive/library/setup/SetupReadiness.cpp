/*
 * Derives the readiness answers from three private checks, in which a source that was not asked
 * for counts as ready whatever the machine allows.
 */
#include "MirvakCore/archive/library/setup/SetupReadiness.h"

namespace mirvak {

bool SetupReadiness::screenReady() const {
    if (!requirements.includeScreenCapture.value_or(true)) {
        return true;
    }
    return access.screenCapture() && access.sourcesVerified();
}

bool SetupReadiness::microphoneReady() const {
    if (!requirements.includeMicrophone) {
        return true;
    }
    // Presence can change after setup, so a completed setup may stop being ready.
    return access.microphoneAuthorized() && access.selectedMicrophoneAvailable;
}

bool SetupReadiness::detectionReady() const {
    if (!requirements.nativeMeetings && !requirements.browserMeetings) {
        return true;
    }
    return access.accessibility();
}

bool SetupReadiness::captureReady() const {
    return screenReady() && microphoneReady();
}

bool SetupReadiness::canFinish() const {
    return captureReady() && detectionReady();
}

// Leaves detection out: with meetings wanted but accessibility missing, recording by hand can
// still be allowed while automatic recording is not.
bool SetupReadiness::canRecordManually() const {
    return completed_ && captureReady();
}

bool SetupReadiness::canRecordAutomatically() const {
    return completed_ && canFinish();
}

} // namespace mirvak
