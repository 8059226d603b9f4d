/*
 * Builds the launcher's recording entries from the recorder's present state and runs one of them
 * by name. Running goes through a freshly built menu, so the rules that enable an item also decide
 * whether its action may run. Built entries hold the recorder weakly, since they may be kept
 * longer than it lives.
 */
#include "Mirvak/shell/LauncherMenu.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/AppDelegate.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QPointer>

namespace mirvak::LauncherMenu {

void resumeRecording(RecorderStore& store) {
    if (store.currentDetectionID()) {
        if (DetectionCoordinator* detection = store.detection()) {
            detection->userResumed();
        }
        // Ends here with or without a coordinator, so a detected recording never reaches the
        // direct resume below.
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
    // Runs during a recording too; the selection, archive and onboarding then stay as they are.
    bringMainWindowToFront(windows, openMainWindow);
}

std::vector<MenuEntry> menu(RecorderStore* store, std::function<std::vector<QWidget*>()> windows,
                            std::function<void()> openMainWindow) {
    if (!store) {
        return {};
    }
    QPointer<RecorderStore> weak(store);
    // Wraps an action for later use: once the store is destroyed the pointer reads null and the
    // action does nothing.
    auto with = [weak](auto action) {
        return [weak, action] {
            if (weak) {
                action(*weak);
            }
        };
    };
    if (!store->isRecording()) {
        return {MenuEntry::item("new-recording", "New Recording\u2026", true,
                                with([windows, openMainWindow](RecorderStore& recorder) {
                                    // The window list is fetched when the item is chosen, so it
                                    // includes windows opened since the menu was built. An unset
                                    // function counts as no windows.
                                    newRecording(recorder, windows ? windows() : std::vector<QWidget*>{},
                                                 openMainWindow);
                                }))};
    }
    const bool inTransition = store->phase() == "Stopping" || store->phase() == "Pausing";
    std::vector<MenuEntry> entries;
    if (!store->isPaused()) {
        // Pausing and stopping share one call: true here pauses, false below ends the recording.
        entries.push_back(MenuEntry::item("pause-recording", "Pause Recording", !inTransition && store->process(),
                                          with([](RecorderStore& recorder) { recorder.stop(true); })));
    } else {
        entries.push_back(MenuEntry::item("resume-recording", "Resume Recording", !inTransition,
                                          with([](RecorderStore& recorder) { resumeRecording(recorder); })));
    }
    entries.push_back(MenuEntry::item("stop-recording", "Stop Recording", !inTransition,
                                      with([](RecorderStore& recorder) { recorder.stop(false); })));
    entries.push_back(MenuEntry::item("mark-moment", "Mark Moment", store->canMarkMoment(),
                                      with([](RecorderStore& recorder) { markMoment(recorder); })));
    return entries;
}

bool activate(const std::string& name, RecorderStore* store, std::function<std::vector<QWidget*>()> windows,
              std::function<void()> openMainWindow) {
    for (const MenuEntry& entry : menu(store, std::move(windows), std::move(openMainWindow))) {
        // A name the present menu lacks, such as pause-recording while paused, matches nothing and
        // the answer is false.
        if (entry.name == name && entry.kind == MenuEntry::Kind::action && entry.enabled && entry.action) {
            entry.action();
            return true;
        }
    }
    return false;
}

} // namespace mirvak::LauncherMenu
