/*
 * Carries out three recording commands on the recorder store, judged by its state at the call. A
 * resume goes through detection or through the store, never both.
 */
#include "Mirvak/shell/DockMenu.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/AppDelegate.h"
#include "MirvakCore/platform/UptimeClock.h"

namespace mirvak::DockMenu {

void resumeRecording(RecorderStore& store) {
    if (store.currentDetectionID()) {
        if (DetectionCoordinator* detection = store.detection()) {
            detection->userResumed();
        }
        // Returns even without a coordinator: a recording that belongs to detection is not resumed
        // directly through the store.
        return;
    }
    store.resumeRecording();
}

void markMoment(RecorderStore& store) { store.markMoment(hostUptime()); }

void newRecording(RecorderStore& store, const std::vector<QWidget*>& windows,
                  const std::function<void()>& openMainWindow) {
    if (!store.isRecording()) {
        store.setSelection(std::nullopt);
        store.setArchivePresented(false);
        store.onboarding().dismiss();
    }
    bringMainWindowToFront(windows, openMainWindow);
}

} // namespace mirvak::DockMenu
