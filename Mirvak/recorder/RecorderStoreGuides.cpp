// What the recorder does for the setup: bringing it forward, its ten-second
// test recording, the permission and browser guide panel, and the relaunch
// a new permission may need.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"

namespace mirvak {

void RecorderStore::presentRecordingSetup() {
    if (isRecording()) {
        return;
    }
    setAllowsSetupPresentation(true);
    onboarding_->present();
}

} // namespace mirvak
